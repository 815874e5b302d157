// The pieces of reconnection, connect again and watching that need no
// sockets: the numbered packet stream, the reading of a reconnect login, the
// connect-again code and what a spectator may see.
#include <gtest/gtest.h>

#include "server/lobby_api/login_codes.h"
#include "server/net/login_packet.h"
#include "server/net/packet_stream.h"
#include "server/net/trimmed_packets.h"
#include "server/table/watcher_view.h"
#include "passing_player.h"
#include "wire/byte_order.h"

namespace velmora::testing {
namespace {

using server::PacketStream;

// Byte 271 is the last byte of a packet, so a kept copy that lost anything between the tag and the
// end would compare unequal.
Packet numbered(std::uint8_t command, std::uint8_t marker) {
  Packet p = Packet::withCommand(command, 1);
  p[20] = marker;
  p[271] = marker;  // a byte past the tag survives the compact keeping
  return p;
}

TEST(PacketStream, NumbersEveryPacketAndWrapsAt16Bits) {
  // The constructor's argument is the first tag handed out; the tags then count up as
  // std::uint16_t, so 65535 is followed by 0.
  PacketStream stream(65534);
  std::vector<std::uint16_t> tags;
  for (int k = 0; k < 4; ++k) {
    Packet p = numbered(6, static_cast<std::uint8_t>(k));
    stream.stamp(p);
    tags.push_back(tagOf(p));
  }
  EXPECT_EQ(tags, (std::vector<std::uint16_t>{65534, 65535, 0, 1}));
}

TEST(PacketStream, GivesBackExactlyThePacketsAfterATag) {
  // Tags run from 100 to 109 here; packet 3 is a deal with an extra byte at 50, so it differs from
  // the plays around it.
  PacketStream stream(100);
  std::vector<Packet> sent;
  for (int k = 0; k < 10; ++k) {
    Packet p = numbered(k == 3 ? 1 : 6, static_cast<std::uint8_t>(k + 1));
    if (k == 3) p[50] = 0xAB;
    stream.stamp(p);
    sent.push_back(p);
  }
  for (int seen = 0; seen < 10; ++seen) {
    // after(100 + seen) must give sent[seen + 1] onward, e.g. after(105) gives the four packets
    // tagged 106 to 109, and after(109) gives an empty list rather than nothing.
    auto missed = stream.after(static_cast<std::uint16_t>(100 + seen));
    ASSERT_TRUE(missed) << seen;
    EXPECT_EQ(*missed, std::vector<Packet>(sent.begin() + seen + 1, sent.end())) << "byte for byte, with their tags";
  }
  // A tag before the first packet, one not yet stamped and one far off all give nullopt, which
  // tells the caller that no replay is possible.
  EXPECT_FALSE(stream.after(99)) << "nothing before the first packet was sent";
  EXPECT_FALSE(stream.after(110)) << "not sent yet";
  EXPECT_FALSE(stream.after(7)) << "far off";
}

TEST(PacketStream, KeepsTheRoundsAClientCanStillBeInAndNoMoreThanItsLimit) {
  // The second argument caps how many packets are kept, as the small stream below shows.
  PacketStream stream(0, 1000);
  auto send = [&](std::uint8_t command) {
    if (command == 1) stream.roundStarts();
    Packet p = numbered(command, 7);
    stream.stamp(p);
    return tagOf(p);
  };
  // Tags here: login result 0, first deal 1, plays 2 to 6, settlement 7, second deal 8, its play
  // 9.
  send(18);
  const auto firstDeal = send(1);
  for (int k = 0; k < 5; ++k) send(6);
  const auto lastOfFirstRound = send(9);
  EXPECT_TRUE(stream.after(0)) << "all since the login are kept in the first round";
  const auto secondDeal = send(1);
  send(6);
  ASSERT_TRUE(stream.after(0)) << "the login result is dropped, but everything after it is kept";
  // after(0) gives tags 1 to 9: the login result at tag 0 itself is gone, but a client that saw it
  // still gets everything it missed.
  EXPECT_EQ(stream.after(0)->size(), 9u);
  EXPECT_EQ(stream.after(lastOfFirstRound)->size(), 2u);
  send(1);
  // The third deal (tag 10) drops everything before the previous deal at tag 8. A client that saw
  // tag 7 can still be served with tags 8 to 10, but a client at tag 0 or at tag 1 cannot.
  EXPECT_FALSE(stream.after(0)) << "what came before the previous deal is dropped";
  EXPECT_FALSE(stream.after(firstDeal));
  EXPECT_EQ(stream.after(lastOfFirstRound)->size(), 3u);
  EXPECT_EQ(stream.after(secondDeal)->size(), 2u);

  // With a cap of 3 and tags 0 to 4 stamped, only tags 2 to 4 remain. after(1) therefore works and
  // after(0) does not, because tag 1 is gone.
  PacketStream small(0, 3);
  for (int k = 0; k < 5; ++k) {
    Packet p = numbered(6, 1);
    small.stamp(p);
  }
  EXPECT_EQ(small.keptPackets(), 3u);
  EXPECT_FALSE(small.after(0));
  EXPECT_EQ(small.after(1)->size(), 3u);
  EXPECT_EQ(small.after(4)->size(), 0u);
}

TEST(PacketStream, DropsTheLastRoundOnceThePlayerAsksForTheNextDeal) {
  PacketStream stream(0);
  auto send = [&](std::uint8_t command) {
    if (command == 1) stream.roundStarts();
    if (command == 9) stream.roundEnds();
    Packet p = numbered(command, 7);
    stream.stamp(p);
    return tagOf(p);
  };
  stream.endHandled();  // before any settlement: nothing goes
  send(18);
  send(1);
  send(6);
  EXPECT_EQ(stream.keptPackets(), 3u);
  // The stream is at tags 0 to 2 here, so the settlement gets 3 and the chat gets 4.
  const auto settlement = send(9);
  const auto chat = send(5);  // after the settlement: stays
  stream.endHandled();
  // Once the settlement has been handled, every packet up to and including the settlement is
  // dropped, and only the chat (tag 4) is left.
  EXPECT_EQ(stream.keptPackets(), 1u);
  EXPECT_FALSE(stream.after(static_cast<std::uint16_t>(settlement - 1))) << "a client that missed the settlement "
                                                                            "did not ask for the next deal";
  ASSERT_TRUE(stream.after(settlement));
  EXPECT_EQ(stream.after(settlement)->size(), 1u);
  EXPECT_EQ(stream.after(chat)->size(), 0u);
  const auto deal = send(1);
  send(6);
  stream.endHandled();  // asked twice: the round in play stays
  // After the chat come the deal (tag 5) and a play (tag 6), so the client that saw the settlement
  // gets three packets.
  EXPECT_EQ(stream.after(settlement)->size(), 3u);
  EXPECT_EQ(stream.after(deal)->size(), 1u);
}

TEST(PacketStream, KeepsAPlayRelayInAFewDozenBytes) {
  PacketStream stream(0);
  Packet relay = Packet::withCommand(6, 2);
  relay[17] = 2;
  wire::writeLE<std::uint32_t>(relay, 20, 0x05010304u);
  wire::writeLE<std::uint32_t>(relay, 24, 0x06010302u);
  stream.stamp(relay);
  // Bytes 20 to 27 hold the two card words, so the bound is the 2-byte overhead per packet plus 28
  // bytes, as counted in the next test.
  EXPECT_LE(stream.keptBytes(), 2u + 28u);
}

// The zero tail is skipped a word at a time: the last byte that is not zero
// may sit anywhere in a word, or nowhere.
TEST(TrimmedPackets, KeepEveryByteUpToTheLastThatIsNotZero) {
  // The lengths straddle 8-byte word edges (7, 8, 9, and 263 to 265). A length of 0 is an all-zero
  // packet, and 272 reaches byte 271, the packet's last.
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 16u, 259u, 262u, 263u, 264u, 265u, 271u, 272u}) {
    SCOPED_TRACE(length);
    Packet p;
    // The filler is odd (i | 1), so it is never zero; with 0x80 in the last position, the trimmed
    // length must equal `length` exactly.
    for (std::size_t i = 0; i < length; i += 5) p[i] = static_cast<std::uint8_t>(i | 1);
    if (length > 0) p[length - 1] = 0x80;
    EXPECT_EQ(server::trimmedLength(p), length);
    server::TrimmedPackets kept;
    kept.push(p);
    kept.push(Packet::withCommand(6, 2));
    // Each kept packet costs 2 bytes plus its trimmed length.
    EXPECT_EQ(kept.bytes(), 2 + length + 2 + server::trimmedLength(Packet::withCommand(6, 2)));
    const auto back = kept.unpack();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], p);
  }
}

TEST(ReconnectLogin, IsReadOnlyWhenEveryByteIsWhereTheClientPutsIt) {
  auto good = server::readLoginPacket(reconnectLogin("alice", "Abc123", 0xBEEF));
  ASSERT_TRUE(good);
  EXPECT_TRUE(good->reconnect);
  EXPECT_EQ(good->account, "alice");
  EXPECT_EQ(good->code, "Abc123");
  EXPECT_EQ(good->serverTag, 0xBEEF);

  struct Case {
    std::size_t offset;
    std::uint8_t value;
    const char* what;
  };
  // Each case changes one byte of an otherwise good reconnect login, and that one change alone
  // must make readLoginPacket refuse it.
  const Case cases[] = {
      {0, 1, "byte 0"},          {5, 1, "byte 5"},           {6, 1, "a seat byte"},
      {15, 1, "a sub-command"},  {24, 'x', "the name field after its end"},
      {60, 'x', "the code field after its end"}, {259, 1, "the last code byte"},
      {260, 1, "where server packets carry the tag"}, {263, 1, "after the tag"},
      {271, 1, "the last byte"},
  };
  for (const Case& c : cases) {
    Packet p = reconnectLogin("alice", "Abc123", 7);
    p[c.offset] = c.value;
    EXPECT_FALSE(server::readLoginPacket(p)) << c.what;
  }
  EXPECT_FALSE(server::readLoginPacket(reconnectLogin("", "Abc123", 7))) << "no name";
  EXPECT_FALSE(server::readLoginPacket(reconnectLogin("alice", "", 7))) << "no code";
  Packet first = loginPacket("alice", "Abc123");
  first[6] = 1;
  // A plain login with a seat byte set is still read, so the strict layout applies only to the
  // reconnect form.
  EXPECT_TRUE(server::readLoginPacket(first)) << "a first login is left to the code check";
}

TEST(LoginCodes, ConnectAgainAcceptsTheLastCodeOnceForItsAccountWithinItsWindow) {
  server::SteadyClock::time_point now{};
  // Both spans are 60 seconds, and the clock is the lambda reading `now`, so the test moves time
  // by hand.
  server::LoginCodes codes(std::chrono::seconds(60), std::chrono::seconds(60), [&] { return now; });
  const std::string code = codes.issue("ann");
  ASSERT_TRUE(codes.redeem("ann", code));
  EXPECT_FALSE(codes.redeem("ann", code)) << "used";
  // closeTable makes the used code good for one more redeem by the same account, which the next
  // lines check.
  codes.closeTable("ann", code);
  EXPECT_FALSE(codes.redeem("ben", code)) << "another account";
  // The guess differs from the real code only in its first character.
  const std::string wrongGuess = (code[0] == 'A' ? "B" : "A") + code.substr(1);
  EXPECT_FALSE(codes.redeem("ann", wrongGuess)) << "a wrong guess";
  EXPECT_TRUE(codes.redeem("ann", code)) << "once more after the table closed";
  EXPECT_FALSE(codes.redeem("ann", code)) << "and only once";

  codes.closeTable("ann", code);
  // Exactly 60 seconds later the code is refused, so the window excludes its own end.
  now += std::chrono::seconds(60);
  EXPECT_FALSE(codes.redeem("ann", code)) << "outside the window";

  codes.closeTable("ann", code);
  const std::string fresh = codes.issue("ann");
  EXPECT_FALSE(codes.redeemConnectAgain("ann", code)) << "a new code replaces it";
  EXPECT_FALSE(codes.redeemConnectAgain("ann", fresh)) << "a seat code is no connect-again code";

  // The purpose given at issue (watch, table 2, seat 1) comes back from redeem.
  const std::string watch = codes.issue("cat", server::CodePurpose{true, 2, 1});
  auto purpose = codes.redeem("cat", watch);
  ASSERT_TRUE(purpose);
  EXPECT_TRUE(purpose->watch);
  EXPECT_EQ(purpose->table, 2);
  EXPECT_EQ(purpose->seat, 1);
}

TEST(SpectatorView, HidesTheHandAndPrivateLinesAndPassesTheRest) {
  Packet deal = Packet::withCommand(1, 2);
  wire::writeBE<std::uint32_t>(deal, 8, 0x0700);
  // Seventeen card words fill bytes 16 to 83.
  for (int k = 0; k < 17; ++k) wire::writeLE<std::uint32_t>(deal, 16 + 4 * k, 0x0A000305u + k);
  deal[96] = 1;
  wire::writeLE<std::uint32_t>(deal, 100, 0x2A010701u);
  auto shown = server::spectatorCopy(deal);
  ASSERT_TRUE(shown);
  for (int k = 0; k < 17; ++k) {
    const auto card = static_cast<cards::CardValue>(wire::u32le(*shown, 16 + 4 * k));
    // Every card is replaced by one whose picture index is 18, while the bytes checked next pass
    // unchanged.
    EXPECT_EQ(cards::PictureIndexOf(card), 18) << "the back";
  }
  for (std::size_t i : {8u, 9u, 10u, 11u, 96u, 100u, 101u, 102u, 103u}) EXPECT_EQ((*shown)[i], deal[i]) << i;

  Packet whisper = Packet::withCommand(19, 1);
  whisper[11] = 2;
  // Command 19 with byte 11 set to 2 is withheld entirely, while the same command with byte 11
  // zero passes byte for byte.
  EXPECT_FALSE(server::spectatorCopy(whisper));
  Packet line = Packet::withCommand(19, 1);
  line[16] = 'h';
  EXPECT_EQ(server::spectatorCopy(line), line);
  Packet relay = Packet::withCommand(6, 4);
  relay[17] = 1;
  relay[20] = 9;
  EXPECT_EQ(server::spectatorCopy(relay), relay);
}

}  // namespace
}  // namespace velmora::testing
