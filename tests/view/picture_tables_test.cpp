/*
 * Checks the picture tables BuildPictureTables makes for the full scale 1.0 and the small scale
 * 0.78125. It covers which picture each card slot and button entry names, and that every entry
 * names a picture the resource set holds.
 */
#include <gtest/gtest.h>

#include "client/view/picture_ids.h"
#include "client/view/picture_tables.h"

namespace velmora::client {
namespace {

TEST(PictureTables, CardsFollowTheScreen) {
  struct Case { int pictureIndex; int large; int small; };
  // Card slots run 16 to a suit row, with the rank at 13 (king), 14 (ace), 15 (two) or 3 (three).
  // On the full scale each card's picture equals its slot, for example 16*3+14 = 62, while the
  // small scale draws from its own range.
  const Case cases[] = {
      {16 * 3 + 14, 62, 340},  // ace of spades
      {16 * 0 + 13, 13, 313},  // king of diamonds
      {16 * 0 + 14, 14, 301},  // ace of diamonds starts the small set
      {16 * 1 + 15, 31, 315},  // two of clubs
      {16 * 3 + 3, 51, 342},   // three of spades
      {16, 16, 353},           // small joker
      {17, 17, 354},           // big joker
      {18, 18, 18},            // the back is shared
  };
  const PictureTables large = BuildPictureTables(1.0), small = BuildPictureTables(0.78125);
  for (const Case& c : cases) {
    EXPECT_EQ(large.cardPictures[c.pictureIndex], c.large) << c.pictureIndex;
    EXPECT_EQ(small.cardPictures[c.pictureIndex], c.small) << c.pictureIndex;
  }
  // Slots that hold no card stay 0 on both scales, which is why the resource check below lets only
  // cardPictures be empty.
  for (int empty : {0, 1, 2, 32, 33, 34, 48, 49, 50}) {
    EXPECT_EQ(large.cardPictures[empty], 0);
    EXPECT_EQ(small.cardPictures[empty], 0);
  }
}

TEST(PictureTables, SendButtonKeepsItsLargePicturesOnSmallScreens) {
  const PictureTables large = BuildPictureTables(1.0), small = BuildPictureTables(0.78125);
  // Only entries 0 and 1 keep the full-scale numbers; entry 2 already moves from 152 to 283.
  EXPECT_EQ(small.buttonPictures[0], 150);
  EXPECT_EQ(small.buttonPictures[1], 151);
  EXPECT_EQ(small.buttonPictures[2], 283);
  EXPECT_EQ(small.buttonPictures[3], 284);
  EXPECT_EQ(small.buttonPictures[19], 300);
  EXPECT_EQ(large.buttonPictures[2], 152);
  EXPECT_EQ(large.buttonPictures[19], 169);
}

TEST(PictureTables, EveryEntryNamesAPictureTheGeneratorDraws) {
  EXPECT_EQ(pictures::ResourcePictureCount(), 298);
  for (double scale : {1.0, 0.78125}) {
    const PictureTables t = BuildPictureTables(scale);
    auto check = [](const auto& table, bool allowEmpty) {
      for (int id : table) {
        if (id == 0 && allowEmpty) continue;
        EXPECT_TRUE(pictures::IsResourcePicture(id)) << id;
      }
    };
    check(t.cardPictures, true);
    check(t.backFans, false);
    check(t.buttonPictures, false);
    check(t.dialogButtonPictures, false);
    check(t.playButtonPictures, false);
    check(t.bidButtonPictures, false);
    check(t.bubblePictures, false);
    check(t.avatarPictures, false);
    check(t.readyMarkPictures, false);
    check(t.callPictures, false);
    EXPECT_EQ(t.backFans[0], 130);
    EXPECT_EQ(t.backFans[39], 279);
    EXPECT_EQ(t.callPictures[25], 385);
  }
}

}  // namespace
}  // namespace velmora::client
