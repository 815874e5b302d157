/*
 * Checks how the client takes the deal packet. With zero or four wild cards it lays the 17-card
 * hand face down from left to right, shows both opponents' fans and the three bottom backs, and
 * leaves calling open. A deal that arrives while the exit dialog is open closes it and hides the
 * ready marks. A deal with a single byte set past what the client accepts ends on the fault path.
 * Every case starts from the RoundTest fixture, either through dealt() or through seatedTable()
 * followed by a deal packet built here.
 */
#include "round/round_fixture.h"

namespace velmora::testing {
namespace {

using Deal = RoundTest;
// The parameter is the wild card count handed to dealt(), so one test body covers both kinds of
// deal.
class DealWith : public RoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(DealWith, ShowsTheHandFaceDownWithBothFansAndTheBottomBacks) {
  {
    const int wildCount = GetParam();
    dealt(wildCount);
    const auto& round = client->round();
    EXPECT_TRUE(round.roundInProgress);
    EXPECT_FALSE(round.callingClosed);
    EXPECT_EQ(round.wildRankValue, Card(7, 1));
    EXPECT_EQ(round.wildCardCount, wildCount);
    // Only the four-wild deal is checked for its last wild card.
    if (wildCount == 4) EXPECT_EQ(round.wildCards[3], Card(7, 8));
    ASSERT_EQ(round.slots[0].cardCount, 17);
    EXPECT_EQ(round.slots[0].cards[5].value, SeventeenCards()[5]);
    // Index 17 lies past the dealt cards and must stay empty.
    EXPECT_EQ(round.slots[0].cards[17].value, 0);
    const int back = pictures().cardPictures[18];
    double previousLeft = -1;
    for (int k = 0; k < 17; ++k) {
      EXPECT_TRUE(At("cardImage0", k).visible);
      EXPECT_EQ(At("cardImage0", k).pictureId, back);
      // Each card must lie strictly right of the one before, so the hand runs left to right.
      EXPECT_GT(At("cardImage0", k).left, previousLeft);
      previousLeft = At("cardImage0", k).left;
    }
    EXPECT_FALSE(At("cardImage0", 17).visible);
    // Centred: 500 - (17 x 0.11 + 0.39) x 90 = 296.6.
    EXPECT_NEAR(At("cardImage0", 0).left, 296.6, 0.01);
    for (int fan = 0; fan < 2; ++fan) {
      EXPECT_TRUE(At("shanImage", fan).visible);
      // 17 backs from the second set: the local player holds 10000 coins or more.
      EXPECT_EQ(At("shanImage", fan).pictureId, 260 + 16);
      EXPECT_GT(At("shanImage", fan).width, 0);
    }
    for (int g = 0; g < 3; ++g) {
      EXPECT_TRUE(At("imgDipai", g).visible);
      EXPECT_EQ(At("imgDipai", g).pictureId, 260);
    }
    EXPECT_EQ(round.slots[1].cardCount, 17);
    EXPECT_EQ(fake.lobby.posted.back(), 1127u);
    EXPECT_TRUE(At("Operation", 4).visible && At("Operation", 4).enabled);
    EXPECT_FALSE(fake.timers.isEnabled("TimerKeepAlive"));
    EXPECT_FALSE(fake.end.ended());
  }
}

INSTANTIATE_TEST_SUITE_P(WildCards, DealWith, ::testing::Values(0, 4),
                         [](const auto& info) { return "wild" + std::to_string(info.param); });

TEST_F(Deal, ClosesTheExitDialogAndHidesTheReadyMarks) {
  seatedTable();
  client->scene().form("frmExit").visible = true;
  At("OK", 1).visible = true;
  receive(DealPacket(SeventeenCards()));
  EXPECT_FALSE(client->scene().form("frmExit").visible);
  EXPECT_FALSE(At("OK", 1).visible);
  // The deal also sets the third button lock.
  EXPECT_TRUE(client->seating().buttonLocks[2]);
}

// One corruption of a deal packet: the byte at `offset` is overwritten with `value`, and `name`
// labels the instance.
struct BadByte {
  const char* name;
  std::size_t offset;
  std::uint8_t value;
};
class DealRefuses : public RoundTest, public ::testing::WithParamInterface<BadByte> {};

TEST_P(DealRefuses, AValueTheClientCannotTake) {
  seatedTable();
  // A deal with one wild card, so that every field the cases corrupt is present.
  wire::Packet p = DealPacket(SeventeenCards(), Card(7), 1, {Card(7)});
  p[GetParam().offset] = GetParam().value;
  receive(p);
  EXPECT_TRUE(faultEnded());
}

INSTANTIATE_TEST_SUITE_P(Malformed, DealRefuses,
                         ::testing::Values(BadByte{"wildRankHighByte", 8, 0x80}, BadByte{"secondValueHighByte", 12, 0xFF},
                                           BadByte{"cardHighByte", 19 + 4 * 16, 0x80},
                                           BadByte{"fiveWildCards", 96, 5}, BadByte{"wildCardHighByte", 103, 0x80}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
