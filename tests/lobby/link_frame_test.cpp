/*
 * Checks the 16-byte frames passed over the lobby link and the helpers that prepare a table
 * client's start. EncodeFrame writes a LinkFrame as four words and DecodeFrame reads them back,
 * giving no value for an unknown kind. FrameReader keeps partial bytes between Feed calls; once it
 * meets a bad frame it marks itself bad and yields nothing more. BuildLaunchLine returns either a
 * LaunchLine or a LaunchError, ParseHostPort splits host:port text, and LobbySocketPath picks the
 * link socket's path from its three inputs.
 */
#include "lobby/link_frame.h"

#include <gtest/gtest.h>

#include "lobby/launch_line.h"

namespace velmora::lobby {
namespace {

// Each field becomes a 32-bit little-endian word in order, so 0x01020304 is written as 4,3,2,1 and
// Send as 2. Decoding the bytes back also pins kSysCommand to 274 and kSysRestore to 0xF120.
TEST(LinkFrame, EncodesFourLittleEndianWords) {
  const auto bytes = EncodeFrame({FrameKind::Send, kSysCommand, kSysRestore, 0x01020304});
  const std::array<std::uint8_t, 16> expected = {2, 0, 0, 0, 0x12, 0x01, 0, 0,
                                                 0x20, 0xF1, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeFrame(bytes), (LinkFrame{FrameKind::Send, 274, 0xF120, 0x01020304}));
}

TEST(LinkFrame, RefusesUnknownKinds) {
  // Only the kind bytes of an otherwise valid Post frame are overwritten, so nothing but the kind
  // can cause the refusal.
  for (std::uint32_t kind : {0u, 4u, 0xFFFFFFFFu}) {
    LinkFrame frame{FrameKind::Post, 771, 0, 0};
    auto bytes = EncodeFrame(frame);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(kind >> (8 * i));
    EXPECT_FALSE(DecodeFrame(bytes).has_value()) << kind;
  }
}

TEST(FrameReader, ReassemblesFramesSplitAnywhere) {
  const LinkFrame first{FrameKind::Post, kMsgLoggedIn, 0, 0};
  const LinkFrame second{FrameKind::Send, kSysCommand, kSysMinimise, 0};
  std::vector<std::uint8_t> stream;
  for (const auto& frame : {first, second}) {
    const auto bytes = EncodeFrame(frame);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  // Every cut from 0 to the full length is tried: inside a word, between the two frames, and at
  // both ends, where one Feed gets no bytes.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader reader;
    std::vector<LinkFrame> got, out;
    // After each call, out holds only the frames that call completed, which is why got copies out
    // each time; if frames accumulated, the first frame would be counted twice.
    reader.Feed(std::span(stream).first(cut), out);
    got.insert(got.end(), out.begin(), out.end());
    reader.Feed(std::span(stream).subspan(cut), out);
    got.insert(got.end(), out.begin(), out.end());
    EXPECT_EQ(got, (std::vector<LinkFrame>{first, second})) << "cut at " << cut;
    EXPECT_FALSE(reader.bad());
  }
}

// The middle frame gets kind 9, which DecodeFrame refuses. Only the first frame is delivered, the
// good frame after the bad one is dropped, and the reader stays bad for later input.
TEST(FrameReader, StopsAtTheFirstBadFrame) {
  auto good = EncodeFrame({FrameKind::Post, kMsgRoundDealt, 0, 0});
  auto bad = good;
  bad[0] = 9;
  std::vector<std::uint8_t> stream(good.begin(), good.end());
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), good.begin(), good.end());
  FrameReader reader;
  std::vector<LinkFrame> out;
  reader.Feed(stream, out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(reader.bad());
  reader.Feed(good, out);
  EXPECT_TRUE(out.empty());
}

SeatTicket GoodSeat() { return {"alice", "Zx81kq0PLmn4Rt7w", "127.0.0.1", 8000, "Table 1"}; }

TEST(LaunchLine, TenFieldsEachEndedBySeparator) {
  const auto line = BuildLaunchLine(GoodSeat());
  ASSERT_TRUE(std::holds_alternative<LaunchLine>(line));
  // Ten fields, each followed by '$': the five ticket fields, then 0, empty, 0, empty, empty.
  EXPECT_EQ(std::get<LaunchLine>(line).text, "alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$Table 1$0$$0$$$");
}

// A spectator's line ends with the watched seat instead of a separator,
// which is what makes the table client a spectator.
TEST(LaunchLine, ASpectatorsLineCarriesTheWatchedSeatAfterTheTenFields) {
  SeatTicket seat = GoodSeat();
  seat.watchedSeat = 4;
  const auto line = BuildLaunchLine(seat);
  ASSERT_TRUE(std::holds_alternative<LaunchLine>(line));
  EXPECT_EQ(std::get<LaunchLine>(line).text, "alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$Table 1$0$$0$$$4");
  // Seat 4 is accepted, while 3, 8 and -1 each give a LaunchError.
  for (int bad : {3, 8, -1}) {
    seat.watchedSeat = bad;
    EXPECT_TRUE(std::holds_alternative<LaunchError>(BuildLaunchLine(seat))) << bad;
  }
}

TEST(LaunchLine, RefusesSeatsTheTableCannotTake) {
  struct Case {
    const char* what;
    void (*spoil)(SeatTicket&);
  };
  const Case cases[] = {
      {"port above 16 bits", [](SeatTicket& s) { s.port = 70000; }},
      {"port zero", [](SeatTicket& s) { s.port = 0; }},
      {"separator in caption", [](SeatTicket& s) { s.caption = "a$b"; }},
      {"separator in code", [](SeatTicket& s) { s.code = "abc$def"; }},
      {"space in account", [](SeatTicket& s) { s.account = "al ice"; }},
      {"account too long", [](SeatTicket& s) { s.account = std::string(17, 'a'); }},
      {"non-ASCII account", [](SeatTicket& s) { s.account = "\xE7\x8E\x8B"; }},
      {"empty code", [](SeatTicket& s) { s.code.clear(); }},
      {"empty host", [](SeatTicket& s) { s.host.clear(); }},
  };
  for (const Case& c : cases) {
    SeatTicket seat = GoodSeat();
    c.spoil(seat);
    const auto line = BuildLaunchLine(seat);
    ASSERT_TRUE(std::holds_alternative<LaunchError>(line)) << c.what;
    // Checked only for a non-empty code, because an empty string is found at position 0 of any
    // reason.
    if (!seat.code.empty()) {
      EXPECT_EQ(std::get<LaunchError>(line).reason.find(seat.code), std::string::npos)
          << "the reason must not reveal the code: " << c.what;
    }
  }
  // Values at the limits still pass: kMaxTablePort, and a 16-character account where 17 characters
  // fail. Non-ASCII bytes are also allowed in the caption, though the account refuses them.
  SeatTicket edge = GoodSeat();
  edge.port = kMaxTablePort;
  edge.account = std::string(16, 'a');
  edge.caption = "\xE7\x8E\x8B\xE5\xAE\xB6 1";  // UTF-8 captions pass through
  EXPECT_TRUE(std::holds_alternative<LaunchLine>(BuildLaunchLine(edge)));
}

TEST(HostPort, ParsesOnlyWellFormedAddresses) {
  std::string host;
  int port = 0;
  EXPECT_TRUE(ParseHostPort("127.0.0.1:8001", host, port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 8001);
  for (const char* bad : {"127.0.0.1", ":80", "host:", "host:0", "host:65536", "host:8x", "host:-1"}) {
    EXPECT_FALSE(ParseHostPort(bad, host, port)) << bad;
  }
}

// A non-empty first argument is used as it is. Otherwise a non-empty second argument gets /Orsetta
// appended. Otherwise the path is /tmp/Orsetta- followed by the number. Null and empty are treated
// alike.
TEST(LobbySocket, PathFollowsTheEnvironment) {
  EXPECT_EQ(LobbySocketPath("/x/link", "/run/user/5", 5), "/x/link");
  EXPECT_EQ(LobbySocketPath("", "/run/user/5", 5), "/run/user/5/Orsetta");
  EXPECT_EQ(LobbySocketPath(nullptr, nullptr, 1000), "/tmp/Orsetta-1000");
  EXPECT_EQ(LobbySocketPath(nullptr, "", 7), "/tmp/Orsetta-7");
}

}  // namespace
}  // namespace velmora::lobby
