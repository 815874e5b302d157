// Own play: raising cards, submitting, the chooser, passing, the hint and
// the clock running out.
#include "play_fixture.h"

#include "client/play/own_play.h"

#include <map>

#include "cards/card.h"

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

TEST_F(OwnPlay, TurnsRunOutUncountedWhileHiddenUntilTheTableIsLeft) {
  landlordWith({Card(10, 1), Card(11, 1), Card(12, 1)}, 0);
  client->hideKey();
  client::TimeoutPlayOrPass(*client);
  EXPECT_EQ(client->play().missedTurns, 0);
  // Leaving the table while hidden: the window stays hidden, but a turn at
  // the next table that runs out counts again.
  client->closeTable();
  EXPECT_TRUE(client->connection().hiddenMode);
  client::TimeoutPlayOrPass(*client);
  EXPECT_EQ(client->play().missedTurns, 1);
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

// A play that beats the table goes out with its positions in descending
// rank order (the order the comparison leaves its reading in); a lead keeps
// the reading's own order. The rank at each position is the card's own, or
// for a wild card the rank its record says it stands for.
struct PlayOrderCase {
  const char* name;
  std::vector<client::CardValue> table;  // bob's play; none: the player leads
  int tableType;
  std::vector<client::CardValue> mine;
  std::vector<int> positionRanks;
  std::vector<int> stoodFor;  // the wild records in order
};

class PlayOrder : public PlayTest, public ::testing::WithParamInterface<PlayOrderCase> {};

TEST_P(PlayOrder, CardsAndWildRecordsGoOutInThePositionsOrder) {
  const PlayOrderCase& c = GetParam();
  std::vector<client::CardValue> hand = c.mine;
  landlordWith(hand, 1);  // one wild card in the deal: the 9s stand for others only as the wild 9
  if (!c.table.empty()) receive(Relay(2, 1, false, c.table, c.tableType));
  std::map<int, client::CardValue> byId;
  const auto& own = client->round().slots[0];
  for (int k = 0; k < own.cardCount; ++k) byId[cards::CardIdOf(own.cards[k].value)] = own.cards[k].value;
  for (client::CardValue v : c.mine) raise({v});
  const std::size_t before = written();
  click("Operation", 0);
  ASSERT_EQ(sentSince(before), 1u) << c.name;
  const wire::Packet p = lastWritten();
  ASSERT_EQ(p[17], c.positionRanks.size());
  std::vector<int> ranks, stood;
  int wild = 0;
  for (std::size_t j = 0; j < c.positionRanks.size(); ++j) {
    const client::CardValue card = byId.at(p[20 + j]);
    if (cards::IsWild(card)) {
      stood.push_back(p[40 + 4 * wild] >> 4);
      EXPECT_EQ(p[43 + 4 * wild], p[20 + j]) << "wild record " << wild << " is not the card at position " << j;
      ranks.push_back(p[40 + 4 * wild++] >> 4);
    } else {
      ranks.push_back(cards::RankOf(card));
    }
  }
  EXPECT_EQ(ranks, c.positionRanks);
  EXPECT_EQ(stood, c.stoodFor);
  EXPECT_EQ(p[16], c.stoodFor.size());
  // The own row on the table shows the same order.
  const auto& shown = client->play().shownPlay[0];
  for (std::size_t j = 1; j < c.positionRanks.size(); ++j)
    EXPECT_LT(At("cardImage0", shown.images[j - 1]).left, At("cardImage0", shown.images[j]).left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayOrder,
    ::testing::Values(
        PlayOrderCase{"a straight beating 3 to 7",
                      {Card(3, 2), Card(4, 2), Card(5, 2), Card(6, 2), Card(7, 4)}, 3,
                      {Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 1), Card(8, 1)}, {8, 7, 6, 5, 4}, {}},
        PlayOrderCase{"a pair chain with a wild card",
                      {Card(3, 2), Card(3, 4), Card(4, 2), Card(4, 4), Card(5, 2), Card(5, 4)}, 4,
                      {Card(6, 1), Card(6, 2), Card(7, 1), Card(7, 2), Card(8, 1), Wild(Card(9, 1))},
                      {8, 8, 7, 7, 6, 6}, {8}},
        PlayOrderCase{"a triple with a wild card and a single",
                      {Card(5, 2), Card(5, 4), Card(5, 8), Card(3, 2)}, 6,
                      {Card(4, 1), Card(8, 1), Card(8, 2), Wild(Card(9, 1))}, {8, 8, 8, 4}, {8}},
        PlayOrderCase{"a lead keeps the reading's order",
                      {}, 0,
                      {Card(4, 1), Card(5, 1), Card(6, 1), Card(7, 1), Card(8, 1)}, {4, 5, 6, 7, 8}, {}}),
    [](const ::testing::TestParamInfo<PlayOrderCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace velmora::testing
