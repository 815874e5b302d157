/*
 * Checks the card renderer against a fixture holding a Scene, picture tables built at scale 1, and
 * a RoundState whose hand row top is 565. Deal writes card values and image indices into a slot
 * and sizes the matching cardImage controls; ArrangeHand, ShowCardPicture or ShowBackFan then
 * runs. The tests read back slot order through Hand, and picture ids, positions and visibility
 * through scene.main. Each renderer gets a callback that counts refused picture indices in
 * rejections.
 */
#include <gtest/gtest.h>

#include "client/view/card_render.h"

namespace velmora::client {
namespace {

// Packs a test card value: the suit bit in the low byte, the rank from bit 8, the wild mark at bit
// 16 and an id from bit 24; Card(4, 10, true, 99) is 4 | 10<<8 | 1<<16 | 99<<24.
constexpr CardValue Card(int suitBit, int rank, bool wild = false, int id = 0) {
  return suitBit | (rank << 8) | ((wild ? 1 : 0) << 16) | (id << 24);
}

class CardRenderTest : public ::testing::Test {
 protected:
  CardRenderTest() { round.handTop = 565; }

  // Every renderer shares the fixture's scene and pictures, and its callback adds one to
  // rejections for each refused index.
  CardRenderer Renderer(double scale = 1.0) {
    return CardRenderer(scene, pictures, scale, [this] { ++rejections; });
  }
  // Fills slot view in order, giving card k image index k. Each cardImage k is placed at the
  // hand's top and sized 90 by 120 for view 0, or 80 by 108 otherwise. cardCount becomes the
  // number of cards given.
  void Deal(int view, std::initializer_list<CardValue> cards) {
    int k = 0;
    for (CardValue c : cards) {
      round.slots[view].cards[k].value = c;
      round.slots[view].cards[k].imageIndex = static_cast<std::int16_t>(k);
      Control& image = scene.main(CardRowName(view), k);
      image.top = round.handTop;
      image.width = view == 0 ? 90 : 80;
      image.height = view == 0 ? 120 : 108;
      ++k;
    }
    round.slots[view].cardCount = static_cast<std::int16_t>(k);
  }
  // Reads back the values of the first cardCount cards in slot order, which is the order
  // ArrangeHand leaves.
  std::vector<CardValue> Hand(int view) {
    std::vector<CardValue> out;
    for (int k = 0; k < round.slots[view].cardCount; ++k) out.push_back(round.slots[view].cards[k].value);
    return out;
  }

  Scene scene;
  PictureTables pictures = BuildPictureTables(1.0);
  RoundState round;
  int rejections = 0;
};

// The expected values fit 16 times the suit bit's position plus the rank: Card(8, 15) gives 16 * 3
// + 15 = 63, and Card(4, 10, ...) gives 32 + 10 = 42 whatever the high bits hold.
TEST_F(CardRenderTest, PictureIndexOfCardValues) {
  EXPECT_EQ(PictureIndexOf(Card(1, 3)), 3);     // 3 of diamonds
  EXPECT_EQ(PictureIndexOf(Card(1, 17)), 17);   // big joker
  EXPECT_EQ(PictureIndexOf(Card(8, 15)), 63);   // 2 of spades
  EXPECT_EQ(PictureIndexOf(Card(4, 10, true, 99)), 42);  // wild mark and card id do not count
}

TEST_F(CardRenderTest, ShowCardPictureRefusesIndicesWithoutAPicture) {
  CardRenderer cards = Renderer();
  // A planted id shows whether a refused call touched the control.
  scene.main("cardImage0", 4).pictureId = 777;
  for (int bad : {-1, 0, 2, 32, 34, 48, 50, 64, 81, 127, 128, 300}) {
    EXPECT_FALSE(cards.ShowCardPicture(0, 4, bad)) << bad;
    EXPECT_EQ(scene.main("cardImage0", 4).pictureId, 777) << bad;
  }
  // Twelve refused values give twelve calls of the callback.
  EXPECT_EQ(rejections, 12);
  for (int good : {3, 16, 17, 18, 19, 31, 35, 51, 63}) EXPECT_TRUE(cards.ShowCardPicture(2, 19, good)) << good;
  // The last good call, index 63 on row 2 image 19, is the picture left there.
  EXPECT_EQ(scene.main("cardImage2", 19).pictureId, 63);
  // Accepted indices do not call the rejection callback.
  EXPECT_EQ(rejections, 12);
  // Rows and image indices out of range change nothing and do not crash.
  EXPECT_TRUE(cards.ShowCardPicture(3, 0, 3));
  EXPECT_TRUE(cards.ShowCardPicture(0, 20, 3));
  EXPECT_EQ(scene.find("MainForm", "cardImage0", 20), nullptr);
}

TEST_F(CardRenderTest, ArrangeHandOrdersByEitherKey) {
  const CardValue wild3 = Card(2, 3, true), four = Card(8, 4), three = Card(1, 3), joker = Card(1, 17);
  Deal(0, {three, wild3, four, joker});
  // With the key flag true, the wild 3 comes first, ahead of the big joker; with false, it sorts
  // among the plain cards, after the 4.
  Renderer().ArrangeHand(round, 0, 4, true, 0);
  EXPECT_EQ(Hand(0), (std::vector<CardValue>{wild3, joker, four, three}));

  Deal(0, {three, wild3, four, joker});
  Renderer().ArrangeHand(round, 0, 4, false, 0);
  EXPECT_EQ(Hand(0), (std::vector<CardValue>{joker, four, wild3, three}));
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(scene.main("cardImage0", k).visible);
  // Picture ids follow the sorted order: slot 0 holds Card(1, 17), giving 17, and slot 2 holds the
  // wild Card(2, 3), giving 16 + 3 = 19.
  EXPECT_EQ(scene.main("cardImage0", 0).pictureId, 17);
  EXPECT_EQ(scene.main("cardImage0", 2).pictureId, 19);
}

TEST_F(CardRenderTest, EqualKeysKeepTheirOrder) {
  // The two nines differ only in their id bits, so only their dealt order can place them.
  const CardValue first = Card(4, 9, false, 1), second = Card(4, 9, false, 2);
  Deal(0, {first, second, Card(1, 5)});
  Renderer().ArrangeHand(round, 0, 3, true, 0);
  EXPECT_EQ(Hand(0), (std::vector<CardValue>{first, second, Card(1, 5)}));
}

TEST_F(CardRenderTest, OnlyChangedSlotsLoadAPicture) {
  Deal(0, {Card(8, 14), Card(1, 3), Card(2, 9)});
  // A distinct planted id per slot reveals which slots ArrangeHand reloaded.
  for (int k = 0; k < 3; ++k) scene.main("cardImage0", k).pictureId = 1000 + k;
  Renderer().ArrangeHand(round, 0, 3, true, 0);  // 3 and 9 swap; the ace stays
  // The ace keeps slot 0 and its id 1000; slot 1 now holds Card(2, 9), giving 16 * 1 + 9 = 25, and
  // slot 2 holds Card(1, 3), giving 3.
  EXPECT_EQ(scene.main("cardImage0", 0).pictureId, 1000);
  EXPECT_EQ(scene.main("cardImage0", 1).pictureId, 16 * 1 + 9);
  EXPECT_EQ(scene.main("cardImage0", 2).pictureId, 3);
}

TEST_F(CardRenderTest, RaisedCardStaysRaisedThroughTheSort) {
  const CardValue low = Card(1, 3), high = Card(8, 13);
  Deal(0, {low, Card(2, 8), high});
  // A raised card sits a fifth of the player's card height above handTop: 120 / 5 = 24, so 565 -
  // 24 = 541.
  const double raised = round.handTop - 120 / 5.0;
  scene.main("cardImage0", 0).top = raised;  // the 3 is raised
  Renderer().ArrangeHand(round, 0, 3, true, 0);
  ASSERT_EQ(Hand(0).back(), low);
  // The raise follows the card, not the slot: the 3 sorts to slot 2 and takes top 541 there, while
  // slot 0 drops back to 565.
  EXPECT_EQ(scene.main("cardImage0", 2).top, raised);
  EXPECT_EQ(scene.main("cardImage0", 0).top, round.handTop);
  EXPECT_EQ(scene.main("cardImage0", 1).top, round.handTop);
}

TEST_F(CardRenderTest, OpenHandIsCentredOnThePlayArea) {
  std::vector<CardValue> cards;
  round.slots[1].playAreaX = 220;
  round.slots[1].openHandY = 280;
  for (int k = 0; k < 17; ++k) {
    round.slots[1].cards[k] = {Card(1 << (k % 4), 3 + k % 13), static_cast<std::int16_t>(k)};
    scene.main("cardImage1", k).width = 80;
    scene.main("cardImage1", k).height = 108;
  }
  // Seventeen cards from image 0 give a left edge of 220 - (17 * 0.11 + 0.39) * 80 = 220 - 180.8 =
  // 39.2 and a top of 280 - 162 = 118. With a step of 0.22 * 80 = 17.6 per card, card 16 sits at
  // 39.2 + 281.6 = 320.8.
  Renderer().ArrangeHand(round, 1, 17, false, 0);
  const Control& first = scene.main("cardImage1", 0);
  EXPECT_NEAR(first.left, 220 - 180.8, 1e-9);
  EXPECT_NEAR(first.top, 280 - 1.5 * 108, 1e-9);
  EXPECT_NEAR(scene.main("cardImage1", 16).left, 220 - 180.8 + 0.22 * 80 * 16, 1e-9);
  EXPECT_TRUE(scene.main("cardImage1", 16).visible);
  // Cards already played are not laid open again.
  Renderer().ArrangeHand(round, 1, 3, false, 14);
  EXPECT_NEAR(scene.main("cardImage1", 14).left, 220 - (3 * 0.11 + 0.39) * 80, 1e-9);
}

// A departure kept on purpose: laid out exactly by the formula, the right
// opponent's open hand of 17 or more cards reaches over the wild-card panel at
// the table's right edge and hides the round's wild cards when the sheet is
// read. The row moves left just enough to leave the panel in sight and keeps
// its spacing; shorter rows stand where the formula puts them.
TEST_F(CardRenderTest, RightOpenHandLeavesTheWildPanelInSight) {
  // The table's right edge at both scales: the panel and carol's anchor.
  for (double s : {1.0, 0.78125}) {
    // Every position is scaled by s, so the same cases check both window sizes.
    Control& panel = scene.main("imgWildPanel");
    panel.left = 920 * s;
    panel.top = 92 * s;
    panel.width = 100 * s;
    panel.height = 180 * s;
    round.slots[2].playAreaX = static_cast<std::int16_t>(800 * s);
    round.slots[2].openHandY = static_cast<std::int16_t>(280 * s);
    struct Case { int count; bool moves; };
    for (Case c : {Case{8, false}, Case{17, true}, Case{20, true}}) {
      for (int k = 0; k < c.count; ++k) {
        round.slots[2].cards[k] = {Card(1 << (k % 4), 3 + k % 13), static_cast<std::int16_t>(k)};
        scene.main("cardImage2", k).width = 80 * s;
        scene.main("cardImage2", k).height = 108 * s;
      }
      // At scale 1, eight cards start at 800 - 101.6 = 698.4 and end at 821.6 + 80 = 901.6, left
      // of the panel at 920, so they stay. Seventeen would start at 619.2 and end at 900.8 + 80 =
      // 980.8, so that row must shift left.
      Renderer(s).ArrangeHand(round, 2, c.count, false, 0);
      const Control& first = scene.main("cardImage2", 0);
      const Control& last = scene.main("cardImage2", c.count - 1);
      const double centred = round.slots[2].playAreaX - (c.count * 0.11 + 0.39) * 80 * s;
      EXPECT_LE(last.left + last.width, panel.left) << c.count << " cards @" << s;
      // A moved row starts left of the formula's place, beyond a rounding tolerance; an unmoved
      // row starts right there.
      EXPECT_EQ(first.left < centred - 1e-9, c.moves) << c.count << " cards @" << s;
      EXPECT_NEAR(last.left - first.left, 0.22 * 80 * s * (c.count - 1), 1e-9) << "the row keeps its spacing";
    }
  }
}

TEST_F(CardRenderTest, FanFollowsCardCountAndWealth) {
  CardRenderer cards = Renderer();
  // Each call sets the fan of its own player, view 1 on shanImage 0 and view 2 on shanImage 1,
  // pairing wealth 9999 and 10000 with different counts.
  cards.ShowBackFan(1, 17, 9999);
  EXPECT_EQ(scene.main("shanImage", 0).pictureId, 146);
  cards.ShowBackFan(2, 1, 10000);
  EXPECT_EQ(scene.main("shanImage", 1).pictureId, 260);
  EXPECT_TRUE(scene.main("shanImage", 1).visible);
  // With no cards left the fan hides, and 21 cards with wealth 0 leave it hidden as well.
  cards.ShowBackFan(2, 0, 10000);
  EXPECT_FALSE(scene.main("shanImage", 1).visible);
  cards.ShowBackFan(1, 21, 0);
  EXPECT_FALSE(scene.main("shanImage", 0).visible);
}

}  // namespace
}  // namespace velmora::client
