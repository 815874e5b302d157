// The card counter through a round: the deck minus the own hand after the
// deal, minus the bottom cards once the local player takes them, minus every
// card the relays show played, wild cards by their printed rank.
#include <string>

#include "round/play_fixture.h"

namespace velmora::testing {
namespace {

class Counter : public PlayTest {
 protected:
  int shownCount(int rank) { return std::stoi(At("lblCounterCount", rank - 3).caption); }
  bool panelShown() { return At("imgCounter").visible && At("lblCounterCount", 0).visible; }
};

TEST_F(Counter, CountsTheCardsOutOfSightThroughARound) {
  seatedTable();
  // Ranks 3..6 twice and 7..2 once; no jokers.
  receive(DealPacket(SeventeenCards(), Card(9, 1), 4, {Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))}));
  EXPECT_TRUE(At("btnCounter").visible);
  EXPECT_FALSE(panelShown()) << "off by default";
  click("btnCounter");
  ASSERT_TRUE(panelShown());
  EXPECT_EQ(At("lblCounterRank", 0).caption, "3");
  EXPECT_EQ(At("lblCounterRank", 14).caption, "大");
  const std::pair<int, int> afterDeal[] = {{3, 2}, {6, 2}, {7, 3}, {13, 3}, {15, 3}, {16, 1}, {17, 1}};
  for (auto [rank, count] : afterDeal) EXPECT_EQ(shownCount(rank), count) << "rank " << rank;

  // The local player takes the bottom: small joker, a 3 and a king.
  wire::Packet landlord = wire::Packet::withCommand(3, 0);
  landlord[9] = 1;
  landlord[11] = 16;
  WriteBottom(landlord, {Card(16, 1), Card(3, 2), Card(13, 1)}, 10);
  receive(landlord);
  EXPECT_EQ(shownCount(16), 0);
  EXPECT_EQ(shownCount(3), 1);
  EXPECT_EQ(shownCount(13), 2);
  EXPECT_EQ(At("lblCounterCount", 16 - 3).colour, 0x8A8A8Au) << "a rank with none left is dimmed";

  // The local player leads its lone 7; carol (view 2) answers with a wild 9
  // standing for an 8; bob (view 1) with a 2.
  receive(Relay(1, 1, true));
  click("Operation", 5);
  raise({Card(7, 1)});
  click("Operation", 0);
  receive(Relay(1, 4, false, {Card(7, 1)}, 1));
  EXPECT_EQ(shownCount(7), 3) << "the own card leaves the hand and joins the played ones";
  const client::CardValue wildNine = Wild(Card(9, 4)) | (8 << 4);
  receive(Relay(4, 2, false, {wildNine}, 1));
  EXPECT_EQ(shownCount(9), 2) << "a wild card counts as its printed rank";
  EXPECT_EQ(shownCount(8), 3) << "not as the rank it stood for";
  receive(Relay(2, 1, false, {Card(15, 4)}, 1));
  EXPECT_EQ(shownCount(15), 2);

  // Hidden, it keeps counting; shown again it is up to date.
  click("btnCounter");
  EXPECT_FALSE(panelShown());
  receive(Relay(1, 4, true));
  receive(Relay(4, 2, false, {Card(14, 8)}, 1));
  client->onKey({"MainForm", "Pic1", 0}, {.key = client::Key::Character, .character = U'j'});
  ASSERT_TRUE(panelShown());
  EXPECT_EQ(shownCount(14), 2);

  // The next deal starts from a full deck again.
  receive(DealPacket(SeventeenCards(), Card(9, 1), 0));
  EXPECT_EQ(shownCount(14), 3);
  EXPECT_EQ(shownCount(16), 1);
}

TEST_F(Counter, PanelAndTogglesFollowTheSmallLayout) {
  fake.window.screen = {800, 600};
  seatedTable();
  click("btnCounter");
  const double s = client->view().layoutScale;
  ASSERT_LT(s, 1.0);
  EXPECT_DOUBLE_EQ(At("imgCounter").width, 376 * s);
  EXPECT_DOUBLE_EQ(At("lblCounterCount", 14).left, (10 + 8 + 24 * 14) * s);
  // The panel ends short of the action buttons beside it.
  const client::Control& panel = At("imgCounter");
  for (int i = 0; i < 5; ++i) EXPECT_LT(panel.left + panel.width, At("Operation", i).left) << "button " << i;
  EXPECT_EQ(At("lblCounterCount", 0).fontSize, 8);
  // Both toggles stay on the table, clear of the last action button.
  const client::Control& autoPlay = At("btnAutoPlay");
  const client::Control& counter = At("btnCounter");
  EXPECT_LE(counter.left + counter.width, 800);
  EXPECT_LE(autoPlay.left + autoPlay.width, counter.left);
  EXPECT_LE(counter.top + counter.height, At("Operation", 5).top);
}

}  // namespace
}  // namespace velmora::testing
