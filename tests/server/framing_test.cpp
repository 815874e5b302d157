// A read hands the server whatever the socket held: packets in pieces, or
// several at once. Each must come out whole, once, in order.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "server/net/packet_cutter.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// Packets whose every byte tells which packet and which place it is.
std::vector<std::uint8_t> numberedStream(int packets) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(packets) * wire::kPacketSize);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i / wire::kPacketSize * 31 + i % wire::kPacketSize);
  return bytes;
}

TEST(PacketCutter, CutsWholePacketsFromAnyPiecesOfTheStream) {
  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;  // sizes of the reads, in order
  };
  constexpr std::size_t P = wire::kPacketSize;
  const Case cases[] = {
      {"one packet a read", {P, P, P}},
      {"three packets in one read", {3 * P}},
      {"a byte at a time", std::vector<std::size_t>(2 * P, 1)},
      {"split just before and after a boundary", {P - 1, 2, P - 1}},
      {"two and a half, then the rest", {2 * P + P / 2, P - P / 2}},
      {"a piece, then the rest of it with two more", {100, 3 * P - 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t total = std::accumulate(c.pieces.begin(), c.pieces.end(), std::size_t{0});
    const auto stream = numberedStream(static_cast<int>(total / P));
    server::PacketCutter cutter;
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (std::size_t piece : c.pieces) {
      cutter.feed(std::span(stream).subspan(at, piece), [&](const wire::Packet& p) {
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
        return true;
      });
      at += piece;
    }
    EXPECT_EQ(out, stream);
    EXPECT_EQ(cutter.pendingBytes(), 0u);
  }
}

TEST(PacketCutter, StopsHandingOverOnceTheConnectionCloses) {
  const auto stream = numberedStream(3);
  server::PacketCutter cutter;
  int handed = 0;
  const std::size_t n = cutter.feed(stream, [&](const wire::Packet&) { return ++handed < 2; });
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(handed, 2);
}

// A real client whose writes cut its packets anywhere: the login in three
// pieces with pauses between them, then one write holding a keep-alive, a
// start press and the first part of a chat line, and the rest of the line.
TEST(SessionFraming, PacketsSplitAcrossWritesAndSeveralInOneWriteAllArrive) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.botFillMs = 60'000;  // a table of one: only this client's packets
  RunningServer server(settings, dir.path());
  TestClient client(server.gamePort());

  const Packet login = loginPacket("framing", seatCode(server.lobbyPort(), "framing"));
  const std::vector<std::uint8_t> bytes(login.bytes.begin(), login.bytes.end());
  for (auto [from, to] : {std::pair{0, 1}, {1, 200}, {200, 272}}) {
    client.sendBytes({bytes.begin() + from, bytes.begin() + to});
    std::this_thread::sleep_for(20ms);
  }
  auto result = client.waitFor(18);
  ASSERT_TRUE(result);
  ASSERT_EQ((*result)[15], 1) << "the login in pieces is accepted";

  Packet start = Packet::withCommand(16);
  start.setSubCommand(1);
  Packet chat = Packet::withCommand(19);
  const std::string text = "whole";
  std::copy(text.begin(), text.end(), chat.bytes.begin() + 16);
  const Packet keepAlive = Packet::withCommand(24);
  std::vector<std::uint8_t> burst;
  for (const Packet* p : {&keepAlive, static_cast<const Packet*>(&start)}) burst.insert(burst.end(), p->bytes.begin(), p->bytes.end());
  burst.insert(burst.end(), chat.bytes.begin(), chat.bytes.begin() + 100);
  client.sendBytes(burst);
  std::this_thread::sleep_for(20ms);
  client.sendBytes({chat.bytes.begin() + 100, chat.bytes.end()});

  EXPECT_TRUE(client.waitFor(23)) << "the start press in the middle of a write";
  auto line = client.waitFor(19);
  ASSERT_TRUE(line) << "the chat line finished by the next write";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&(*line)[16]), text.size()), text);
  EXPECT_FALSE(client.closed());
}

}  // namespace
}  // namespace velmora::testing
