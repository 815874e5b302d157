// Own play: raising cards, submitting, the chooser, passing, the hint and
// the clock running out.
#include "play_fixture.h"

namespace velmora::testing {
namespace {

using OwnPlay = PlayTest;

TEST_F(OwnPlay, RaisingAndLoweringACardPlaysItsSounds) {
  landlordWith({Card(10, 1)}, 0);
  const auto& own = client->round().slots[0];
  const int image = own.cards[own.cardCount - 1].imageIndex;
  const double rest = client->round().handTop;
  client->onLeftButtonDown({"MainForm", "cardImage0", image}, 0, 0);
  EXPECT_LT(At("cardImage0", image).top, rest);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys020.wav");
  client->onLeftButtonDown({"MainForm", "cardImage0", image}, 0, 0);
  EXPECT_EQ(At("cardImage0", image).top, rest);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys030.wav");
  // Played, the card's image is no longer in the hand: a click changes nothing.
  client->onLeftButtonDown({"MainForm", "cardImage0", image}, 0, 0);
  click("Operation", 0);
  ASSERT_EQ(own.cardCount, 19);
  const double top = At("cardImage0", image).top;
  const std::size_t sounds = fake.sound.played.size();
  client->onLeftButtonDown({"MainForm", "cardImage0", image}, 0, 0);
  EXPECT_EQ(At("cardImage0", image).top, top);
  EXPECT_EQ(fake.sound.played.size(), sounds);
}

TEST_F(OwnPlay, AnIllegalSetShowsTheNoticeAndSendsNothing) {
  landlordWith({Card(5, 1), Card(5, 2), Card(5, 4), Card(6, 1), Card(6, 2)});
  raise({Card(5, 1), Card(5, 2), Card(5, 4), Card(6, 1), Card(6, 2)});
  const std::size_t before = written();
  click("Operation", 0);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(client->scene().form("ChuPai").caption, "出牌非法");
  EXPECT_EQ(sentSince(before), 0u);
  EXPECT_TRUE(client->play().myTurnToPlay);
  click("Label1", 0, "ChuPai");
  EXPECT_FALSE(noticeShown());
}

TEST_F(OwnPlay, SoftBombGoesOutByteByByte) {
  landlordWith({Card(7, 1), Card(7, 2), Wild(Card(9, 1)), Wild(Card(9, 2))}, 3);
  raise({Card(7, 1), Card(7, 2), Wild(Card(9, 1)), Wild(Card(9, 2))});
  const std::size_t before = written();
  client->onRightClick({"MainForm", "Pic1", 0});
  fake.advance(200);
  ASSERT_EQ(sentSince(before), 1u);
  const wire::Packet p = lastWritten();
  EXPECT_EQ(p[3], 7);
  EXPECT_EQ(p[6], 1);
  EXPECT_EQ(p[15], 2);
  EXPECT_EQ(p[16], 2);
  EXPECT_EQ(p[17], 4);
  EXPECT_EQ(p[18], 10);
  // CardIds in hand order (sorted high to low, so clubs before diamonds): the
  // two 7s (ids 2, 1), then the two wild cards (ids 4, 3).
  EXPECT_EQ(p[20], 2);
  EXPECT_EQ(p[21], 1);
  EXPECT_EQ(p[22], 4);
  EXPECT_EQ(p[23], 3);
  // Wild records: stood-for 7 in the high nibble, the printed 9, the mark, the id.
  EXPECT_EQ(p[40], 7 * 16 + 2);
  EXPECT_EQ(p[41], 9);
  EXPECT_EQ(p[42], 1);
  EXPECT_EQ(p[43], 4);
  EXPECT_EQ(p[44], 7 * 16 + 1);
  EXPECT_EQ(p[45], 9);
  EXPECT_EQ(p[47], 3);
  // On the table at the played size, out of the hand, the turn closed.
  EXPECT_EQ(client->round().slots[0].cardCount, 16);
  EXPECT_EQ(client->play().shownPlay[0].count, 4);
  EXPECT_EQ(At("cardImage0", client->play().shownPlay[0].images[0]).top, client->round().slots[0].playAreaY);
  EXPECT_TRUE(At("imgWildFrame", 0).visible);
  EXPECT_TRUE(At("imgWildFrame", 1).visible);
  EXPECT_FALSE(At("Operation", 0).visible);
  EXPECT_FALSE(At("Time_Img").visible);
}

TEST_F(OwnPlay, AWildStraightOpensTheChooserAndTheChosenRowIsPlayed) {
  landlordWith({Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 2), Wild(Card(9, 1))});
  raise({Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 2), Wild(Card(9, 1))});
  const std::size_t before = written();
  click("Operation", 0);
  EXPECT_EQ(sentSince(before), 0u);
  const client::Form& chooser = client->scene().form("frmSelect");
  EXPECT_TRUE(chooser.visible);
  EXPECT_EQ(client->scene().control("frmSelect", "lbSelect", 0).caption, "34567");
  EXPECT_EQ(client->scene().control("frmSelect", "lbSelect", 1).caption, "45678");
  EXPECT_FALSE(client->scene().control("frmSelect", "lbSelect", 2).visible);
  EXPECT_FALSE(client->scene().control("frmSelect", "lbNext").visible);
  // Cancel keeps the cards raised and the clock running.
  click("lbCancel", 0, "frmSelect");
  EXPECT_FALSE(client->scene().form("frmSelect").visible);
  EXPECT_TRUE(At("Time_Img").visible);
  click("Operation", 0);
  click("lbSelect", 1, "frmSelect");
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[18], 3);
  EXPECT_EQ(lastWritten()[16], 1);
  EXPECT_EQ(lastWritten()[40] >> 4, 8);  // the wild card stands for the 8
}

TEST_F(OwnPlay, FiveReadingsTakeTwoPages) {
  landlordWith({Card(5, 1), Card(5, 2), Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))});
  raise({Card(5, 1), Card(5, 2), Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))});
  click("Operation", 0);
  ASSERT_EQ(client->play().readings.count, 5);
  auto row = [&](int i) { return client->scene().control("frmSelect", "lbSelect", i).visible; };
  EXPECT_TRUE(row(3));
  EXPECT_FALSE(row(4));
  click("lbNext", 0, "frmSelect");
  EXPECT_FALSE(row(0));
  EXPECT_TRUE(row(4));
  EXPECT_EQ(client->scene().control("frmSelect", "lbNext").caption, "上一页");
  click("lbNext", 0, "frmSelect");
  EXPECT_TRUE(row(0));
  EXPECT_FALSE(row(4));
}

TEST_F(OwnPlay, AChosenReadingThatDoesNotBeatShowsTheNotice) {
  landlordWith({Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 2), Wild(Card(9, 1))});
  // Bob plays the straight 4..8; the local player's 3..7 reading cannot beat it.
  receive(Relay(2, 1, false, {Card(4, 2), Card(5, 2), Card(6, 2), Card(7, 4), Card(8, 1)}, 3));
  raise({Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 2), Wild(Card(9, 1))});
  const std::size_t before = written();
  click("Operation", 0);
  ASSERT_TRUE(client->scene().form("frmSelect").visible);
  click("lbSelect", 0, "frmSelect");
  EXPECT_FALSE(client->scene().form("frmSelect").visible);
  EXPECT_TRUE(noticeShown());
  EXPECT_EQ(sentSince(before), 0u);
}

TEST_F(OwnPlay, TimeOutsLeadTheLastCardAndFollowWithAPass) {
  landlordWith({Card(10, 1)}, 0);
  const auto& own = client->round().slots[0];
  const client::CardValue last = own.cards[own.cardCount - 1].value;
  const std::size_t before = written();
  fake.advance(21 * 1000 + 500);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[15], 2);
  EXPECT_EQ(lastWritten()[17], 1);
  EXPECT_EQ(lastWritten()[18], 1);
  EXPECT_EQ(lastWritten()[20], static_cast<std::uint8_t>(last >> 24));
  EXPECT_EQ(own.cardCount, 19);

  receive(Relay(4, 1, false, {Card(14, 1)}, 1));  // carol beats it; the turn is ours again
  fake.advance(21 * 1000 + 500);
  ASSERT_EQ(sentSince(before), 2u);
  EXPECT_EQ(lastWritten()[15], 1);  // a pass
  EXPECT_EQ(client->play().missedTurns, 2);
}

TEST_F(OwnPlay, TheMissedTurnLimitHidesTheTable) {
  landlordWith({Card(10, 1)}, 0);
  client->play().missedTurnLimit = 2;
  fake.advance(21 * 1000 + 500);
  EXPECT_FALSE(fake.window.minimised);
  receive(Relay(4, 1, false, {Card(14, 1)}, 1));
  fake.advance(21 * 1000 + 500);
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_TRUE(client->connection().hiddenMode);
}

TEST_F(OwnPlay, HintCyclesAndPassesWhenNothingBeats) {
  landlordWith({Card(10, 1), Card(10, 2), Card(12, 1), Card(16, 1), Card(17, 1)}, 0);
  receive(Relay(2, 1, false, {Card(9, 4)}, 1));  // bob's single 9
  click("Operation", 1);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys110.wav");
  auto raisedRanks = [&] {
    std::vector<int> ranks;
    const auto& own = client->round().slots[0];
    for (int k = 0; k < own.cardCount; ++k)
      if (At("cardImage0", own.cards[k].imageIndex).top < client->round().handTop)
        ranks.push_back((own.cards[k].value >> 8) & 0xFF);
    return ranks;
  };
  EXPECT_EQ(raisedRanks(), std::vector<int>{10});
  const int hints = client->play().hints.count;
  ASSERT_GT(hints, 2);
  for (int i = 1; i < hints; ++i) click("Operation", 1);
  click("Operation", 1);  // back to the first
  EXPECT_EQ(raisedRanks(), std::vector<int>{10});

  // The rocket on the table: nothing beats it, the hint passes for the player.
  receive(Relay(4, 1, false, {Card(16, 2), Card(17, 2)}, 12));
  const std::size_t before = written();
  click("Operation", 1);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[3], 7);
  EXPECT_EQ(lastWritten()[15], 1);
  EXPECT_FALSE(At("Operation", 0).visible);
}

TEST_F(OwnPlay, PassingWhileLeadingOnlyPlaysTheSound) {
  landlordWith({Card(10, 1)}, 0);
  const std::size_t before = written();
  click("Operation", 2);
  EXPECT_EQ(sentSince(before), 0u);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys080.wav");
  EXPECT_TRUE(At("Operation", 0).visible);
}

}  // namespace
}  // namespace velmora::testing
