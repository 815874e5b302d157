// Score bidding on virtual time: the order of the bids, what is refused,
// the silent bidder, the redeal and a whole round settled from the winning
// bid. Also the play clock of a human, which the client resets to 20 s.
#include <gtest/gtest.h>

#include <vector>

#include "bots/policy.h"
#include "server/table/packets.h"
#include "table_fixture.h"
#include "wire/byte_order.h"

namespace velmora::testing {
namespace {

using server::Phase;

server::TableSettings biddingSettings() {
  server::TableSettings s = TableRig::defaults();
  s.calling = server::CallingKind::ScoreBidding;
  return s;
}

// Builds a command-3 packet with the bid in byte 11. A pass is sent as 0. Byte 11 holds one byte,
// so 255 is the largest bid it can carry, and the refusal test sends exactly that.
Packet bidPacket(int bid) {
  Packet p = Packet::withCommand(3);
  p[11] = static_cast<std::uint8_t>(bid);
  return p;
}

// Reads a 64-bit little-endian magnitude at valueAt and applies the sign from the byte at signAt.
// A zero sign byte means negative, and a failed read counts as 0. For example, sign byte 0 with
// magnitude 40 gives -40.
std::int64_t signedAmount(const Packet& p, std::size_t signAt, std::size_t valueAt) {
  const auto magnitude = static_cast<std::int64_t>(wire::readLE<std::uint64_t>(p, valueAt).value_or(0));
  return p[signAt] == 0 ? -magnitude : magnitude;
}

struct BiddingCase {
  std::vector<int> bids;  // from the first bidder on, in turn order
  // The landlord is found by applying nextSeat this many times to the first bidder, so 2 names the
  // third seat in turn order.
  int landlordAfterFirst;  // turns after the first bidder; -1: dealt again
  // The bid the landlord reveal must carry in byte 11.
  int winningBid;
};

class BiddingOrder : public ::testing::TestWithParam<BiddingCase> {};

TEST_P(BiddingOrder, HighestBidderBecomesLandlordAtItsBid) {
  const BiddingCase& c = GetParam();
  TableRig rig(biddingSettings());
  rig.seatThreeHumans();
  rig.allReady();
  ASSERT_EQ(rig.table->phase(), Phase::Calling);
  const int first = rig.table->turn();
  // By now exactly one packet of this kind has arrived, and it opens the bidding at the first
  // bidder's seat mask.
  const auto opened = rig.host.received(1, 4);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].subCommand(), server::kBidOpens);
  EXPECT_EQ(opened[0][6], server::seatMask(first));

  int seat = first;
  // Each bid is sent only after checking that the turn has reached that seat. A case whose bidding
  // ends earlier than its list would fail here. In {30} and {10, 30}, a 30 closes the bidding at
  // once.
  for (std::size_t k = 0; k < c.bids.size(); ++k) {
    ASSERT_EQ(rig.table->turn(), seat) << "bid " << k;
    rig.table->onPacket(seat, bidPacket(c.bids[k]));
    seat = server::nextSeat(seat);
  }

  // A negative value marks the all-pass case {0, 0, 0}. The last calling packet must abandon the
  // call, and after settle the table has dealt a second round.
  if (c.landlordAfterFirst < 0) {
    const auto calls = rig.host.received(2, 3);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().subCommand(), server::kCallAbandoned);
    rig.settle();
    EXPECT_EQ(rig.table->roundsDealt(), 2u) << "everybody passed: dealt again";
    return;
  }
  int landlord = first;
  for (int k = 0; k < c.landlordAfterFirst; ++k) landlord = server::nextSeat(landlord);
  ASSERT_EQ(rig.table->phase(), Phase::Playing);
  EXPECT_EQ(rig.table->landlord(), landlord);
  EXPECT_EQ(rig.table->hand(landlord).size(), 20u);
  // Packets are the opening, one announcement per bid except the last, then the reveal. For {10,
  // 20, 0} that makes 1 + 2 + 1 = 4, which is bids.size() + 1.
  const auto packets = rig.host.received(3, 4);
  const Packet& reveal = packets.back();
  EXPECT_EQ(reveal.subCommand(), server::kBidLandlord);
  EXPECT_EQ(reveal[6], server::seatMask(landlord));
  EXPECT_EQ(reveal[11], c.winningBid);
  // Every answer but the last is announced, with its bid.
  ASSERT_EQ(packets.size(), c.bids.size() + 1);
  // The last bid is skipped because the reveal carries the outcome in its place.
  for (std::size_t k = 0; k + 1 < c.bids.size(); ++k) {
    EXPECT_EQ(packets[1 + k].subCommand(), server::kBidAnnounced);
    EXPECT_EQ(packets[1 + k][11], c.bids[k]);
  }
}

// {10, 20, 0} trace: the second bidder's 20 is highest, so the landlord is 1 step on at 20. {0, 0,
// 10} makes the third seat landlord at 10, and {0, 10, 0} makes the second seat landlord at 10.
INSTANTIATE_TEST_SUITE_P(Bids, BiddingOrder,
                         ::testing::Values(BiddingCase{{10, 20, 0}, 1, 20}, BiddingCase{{0, 0, 10}, 2, 10},
                                           BiddingCase{{30}, 0, 30}, BiddingCase{{10, 30}, 1, 30},
                                           BiddingCase{{0, 10, 0}, 1, 10}, BiddingCase{{0, 0, 0}, -1, 0}));

TEST(BiddingTest, BidsNotAboveTheHighestOrFromOthersAreRefused) {
  TableRig rig(biddingSettings());
  rig.seatThreeHumans();
  rig.allReady();
  const int first = rig.table->turn();
  rig.table->onPacket(first, bidPacket(20));
  const int second = server::nextSeat(first);
  // After the first seat's 20, none of these bids moves the turn on, not even 40 or 255. Only the
  // 30 sent later is taken.
  for (int refused : {10, 20, 15, 40, 255}) {
    rig.table->onPacket(second, bidPacket(refused));
    EXPECT_EQ(rig.table->turn(), second) << refused;
  }
  // A bid from the first seat arrives out of turn and is ignored, so calling goes on.
  rig.table->onPacket(first, bidPacket(30));
  EXPECT_EQ(rig.table->phase(), Phase::Calling) << "not its turn";
  rig.table->onPacket(second, bidPacket(30));
  EXPECT_EQ(rig.table->landlord(), second);
}

TEST(BiddingTest, ASilentBidderPassesOnlyAfterTheClientsBiddingClock) {
  server::TableSettings s = biddingSettings();
  // The calling clock is set to 5 s, below the client's 20 s. This shows the deadline does not
  // follow this setting.
  s.callClockSeconds = 5;
  TableRig rig(s);
  rig.seatThreeHumans();
  rig.allReady();
  const int first = rig.table->turn();
  rig.table->onPacket(first, bidPacket(10));
  const int silent = server::nextSeat(first);
  // The client shows 20 s for a bid whatever the calling clock says.
  rig.scheduler.advance(std::chrono::seconds(20 + s.graceSeconds - 1));
  EXPECT_EQ(rig.table->turn(), silent);
  rig.scheduler.advance(std::chrono::seconds(1));
  EXPECT_EQ(rig.table->turn(), server::nextSeat(silent));
  // The timed-out seat is announced with bid 0, the same value a pass carries.
  EXPECT_EQ(rig.host.received(1, 4).back()[11], 0) << "announced as a pass";
}

TEST(BiddingTest, AWholeRoundSettlesFromTheWinningBidZeroSum) {
  TableRig rig(biddingSettings());
  rig.seatThreeHumans();
  rig.allReady();
  const int first = rig.table->turn();
  // The first seat bids 20 and both others pass, so the first seat becomes landlord at 20.
  rig.table->onPacket(first, bidPacket(20));
  rig.table->onPacket(server::nextSeat(first), bidPacket(0));
  rig.table->onPacket(server::nextSeat(server::nextSeat(first)), bidPacket(0));
  ASSERT_EQ(rig.table->landlord(), first);
  // Every seat is played by bots::ChoosePlay until the phase leaves Playing. The loop stops at 500
  // moves so it cannot run forever.
  for (int moves = 0; rig.table->phase() == Phase::Playing && moves < 500; ++moves) {
    const int seat = rig.table->turn();
    bots::PlayView view;
    view.hand = rig.table->hand(seat);
    view.last = rig.table->lastPlay();
    view.wild = rig.table->wild();
    bots::PlayChoice choice = bots::ChoosePlay(view);
    if (choice.pass) rig.table->onPacket(seat, passPacket());
    else rig.table->onPacket(seat, playPacket(choice.type, std::span(choice.cards.data(), choice.count)));
  }
  ASSERT_EQ(rig.table->roundsSettled(), 1u);
  const Packet sheet = rig.host.received(1, 9).back();
  std::int64_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    // Seat k's sign byte is at 188 + k, its amount at 192 + 8k, and its seat mask at 184 + k. For
    // k = 2 that means sign byte 190 and amount bytes 208 to 215.
    const std::int64_t total = signedAmount(sheet, 188 + k, 192 + 8 * k);
    sum += total;
    // The landlord's total is skipped; only the farmers' totals are tested against the bid.
    if (server::seatOfMask(sheet[184 + k]) == first) continue;
    // A farmer's total is the bid times a power of two.
    std::int64_t m = (total < 0 ? -total : total);
    ASSERT_EQ(m % 20, 0) << total;
    m /= 20;
    // After dividing by 20, m & (m - 1) is zero only for a power of two. For example, 80 gives 4
    // and 4 & 3 = 0, but 60 gives 3 and 3 & 2 = 2.
    EXPECT_EQ(m & (m - 1), 0) << total;
  }
  // The three totals must cancel out.
  EXPECT_EQ(sum, 0);
}

TEST(PlayClockTest, AHumansTurnWaitsForTheClientsRestoredTwentySecondClock) {
  server::TableSettings s = TableRig::defaults();
  // The server's turn clock is set to 8 s, yet a human's turn still lasts 20 + graceSeconds, the
  // same shape as the bidding clock.
  s.turnClockSeconds = 8;
  TableRig rig(s);
  rig.seatThreeHumans();
  rig.allReady();
  rig.table->onPacket(rig.table->turn(), callAnswer(true));
  const int leader = rig.table->turn();
  rig.scheduler.advance(std::chrono::seconds(20 + s.graceSeconds - 1));
  EXPECT_EQ(rig.table->turn(), leader) << "the client may still show the turn";
  rig.scheduler.advance(std::chrono::seconds(1));
  EXPECT_NE(rig.table->turn(), leader);
}

}  // namespace
}  // namespace velmora::testing
