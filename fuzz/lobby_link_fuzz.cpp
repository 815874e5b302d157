// The lobby link from both ends: any byte stream, cut anywhere, through the
// lobby's frame reader, checked against decoding the stream in whole frames;
// every message posted on it handed to a table client on the fake ports
// (before its login, after it or in the middle of a round), and every
// message the table posts back read by the lobby's tracker of what it means.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client_harness.h"
#include "lobby/link_frame.h"
#include "lobby/table_messages.h"

using namespace velmora;
using namespace velmora::fuzzing;
using velmora::lobby::FrameKind;
using velmora::lobby::LinkFrame;

namespace {

// The frames of a whole stream, up to the first frame of an unknown kind.
std::vector<LinkFrame> DecodeWhole(const std::vector<std::uint8_t>& stream, bool& bad) {
  std::vector<LinkFrame> frames;
  bad = false;
  for (std::size_t at = 0; at + lobby::kFrameSize <= stream.size(); at += lobby::kFrameSize) {
    auto frame = lobby::DecodeFrame(std::span(stream).subspan(at).first<lobby::kFrameSize>());
    if (!frame) {
      bad = true;
      break;
    }
    frames.push_back(*frame);
  }
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t setup = in.Byte();
  ClientUnderFuzz c(false);
  if (!(setup & 1)) c.launch();
  if (!(setup & 3)) c.logIn();
  // A few server packets first, so that messages can arrive mid-round.
  for (int i = 0; i < (setup >> 2) % 8 && !c.ended(); ++i) c.receive(NextServerPacket(in));

  lobby::TableMessages meanings;
  meanings.Restart();
  std::size_t answered = 0;
  auto readTablePosts = [&] {
    const auto& posted = c.fake.lobby.posted;
    for (; answered < posted.size(); ++answered) Require(!meanings.Received(posted[answered]).label.empty());
  };
  readTablePosts();

  lobby::FrameReader reader;
  std::vector<std::uint8_t> stream;
  std::vector<LinkFrame> received, out;
  while (!in.empty()) {
    const auto chunk = in.Take(in.Byte() % 40);
    stream.insert(stream.end(), chunk.begin(), chunk.end());
    reader.Feed(chunk, out);
    for (const LinkFrame& frame : out) {
      received.push_back(frame);
      Require(lobby::DecodeFrame(lobby::EncodeFrame(frame)) == frame);
      if (frame.kind == FrameKind::Post && !c.ended()) {
        meanings.Posted(frame.message);
        c.fake.lobbySends(frame.message);
        c.fake.advance(100);
        c.checkEnd();
        readTablePosts();
      }
    }
  }
  bool bad = false;
  Require(received == DecodeWhole(stream, bad));
  Require(reader.bad() == bad);
  c.checkEnd();
  return 0;
}
