// Seat masks and view positions, and the two round resets.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

using client::NextView;
using client::SeatToView;

TEST(Seats, SeatToViewFromEveryOwnSeat) {
  struct Case {
    unsigned own, mask;
    int view;
  } cases[] = {
      {2, 4, 1}, {2, 1, 2}, {2, 2, 0},  // own seat 1
      {1, 2, 1}, {1, 4, 2}, {1, 1, 0},  // own seat 0
      {4, 1, 1}, {4, 2, 2}, {4, 4, 0},  // own seat 2
      {0, 1, 0}, {0, 2, 1}, {0, 4, 2},  // own seat not known yet
      {1, 15, 0}, {1, 8, 0},            // not a single seat: by its highest bit
      {16, 1, 2}, {128, 1, 2}, {128, 4, 1},  // an own byte that is no seat still gives a view
  };
  for (const Case& c : cases) EXPECT_EQ(SeatToView(c.mask, c.own), c.view) << c.own << " " << c.mask;
}

TEST(Seats, NextViewCycles) {
  EXPECT_EQ(NextView(0), 2);
  EXPECT_EQ(NextView(2), 1);
  EXPECT_EQ(NextView(1), 0);
}

class Resets : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
    auto& round = client->round();
    for (auto& slot : round.slots) {
      slot.cardCount = 17;
      slot.roundScore = 2.5;
      slot.isLandlord = true;
      for (auto& card : slot.cards) {
        card.imageIndex = 3;
        card.value = 0x123;
      }
    }
    round.wildRankValue = 9;
    round.winnerView = 1;
    round.roundInProgress = true;
    client->seating().seatedCount = 3;
    client->sendPacket(Packet::withCommand(30));
    Packet half = Packet::withCommand(23);
    fake.socket.deliver(std::span(half.bytes).first(136));
  }
  void expectRoundCleared() {
    const auto& round = client->round();
    for (const auto& slot : round.slots) {
      EXPECT_EQ(slot.cardCount, 0);
      EXPECT_EQ(slot.roundScore, 0);
      EXPECT_FALSE(slot.isLandlord);
      for (const auto& card : slot.cards) {
        EXPECT_EQ(card.imageIndex, -1);
        EXPECT_EQ(card.value, 0x123);  // values stay until the next deal
      }
    }
    EXPECT_EQ(round.wildRankValue, -1);
    EXPECT_EQ(round.winnerView, -1);
    EXPECT_FALSE(round.roundInProgress);
    // The players are still seated: only leaving the table empties the count.
    EXPECT_EQ(client->seating().seatedCount, 3);
  }
};

// Both keep what was received but not yet dispatched: dropping the first half
// of a packet would misframe every packet after it. Only ResetRound drops the
// queued outgoing packets.
class ResetKeepsReceived : public Resets, public ::testing::WithParamInterface<bool> {};

TEST_P(ResetKeepsReceived, AHalfReceivedPacketIsThenDispatched) {
  const bool round = GetParam();
  if (round)
    client->resetRound();
  else
    client->resetSeats();
  expectRoundCleared();
  if (round) EXPECT_EQ(client->connection().sendRing.queuedBytes(), 0u);
  EXPECT_EQ(client->connection().receiveRing.unreadBytes(), 136u);
  const auto before = client->connection().packetsDispatched;
  Packet half = Packet::withCommand(23);
  fake.socket.deliver(std::span(half.bytes).subspan(136));
  fake.advance(100);
  EXPECT_EQ(client->connection().packetsDispatched, before + 1);
  EXPECT_EQ(client->connection().dispatchPacket[3], 23);
}

INSTANTIATE_TEST_SUITE_P(RoundOrSeats, ResetKeepsReceived, ::testing::Bool());

}  // namespace
}  // namespace velmora::testing
