#include <gtest/gtest.h>

#include "fixtures.h"

namespace velmora::cards {
namespace {

TEST(CardModel, FieldsReadFromEveryByte) {
  // CardId 200 makes the value negative; its fields must still read true.
  const CardValue v = static_cast<CardValue>(0xC8010C48u);  // id 200, wild, Q, spades, stood-for 4
  EXPECT_LT(v, 0);
  EXPECT_EQ(RankOf(v), 12);
  EXPECT_TRUE(IsWild(v));
  EXPECT_EQ(SuitBitOf(v), 8);
  EXPECT_EQ(SuitIndexOf(v), 3);
  EXPECT_EQ(StoodForOf(v), 4);
  EXPECT_EQ(CardIdOf(v), 200);
  EXPECT_EQ(EffectiveRankOf(v), 4);
  EXPECT_EQ(EffectiveRankOf(WithoutStoodFor(v)), 12);
  EXPECT_EQ(MakeCard(12, 3, true, 200), WithoutStoodFor(v));
  EXPECT_EQ(WithStoodFor(MakeCard(12, 3, true, 200), 4), v);
  // The mark is the low nibble of byte 2 only.
  EXPECT_FALSE(IsWild(0x00200300));
  EXPECT_TRUE(IsWild(0x00210300));
}

TEST(CardModel, BitIndexPicturesAndNames) {
  EXPECT_EQ(BitIndex(0), 0);
  EXPECT_EQ(BitIndex(1), 0);
  EXPECT_EQ(BitIndex(2), 1);
  EXPECT_EQ(BitIndex(3), 1);
  EXPECT_EQ(BitIndex(4), 2);
  EXPECT_EQ(BitIndex(8), 3);
  EXPECT_EQ(PictureIndexOf(MakeCard(3, 0)), 3);
  EXPECT_EQ(PictureIndexOf(MakeCard(15, 3)), 63);
  EXPECT_EQ(PictureIndexOf(MakeCard(16, 0)), 16);
  EXPECT_EQ(PictureIndexOf(MakeCard(17, 0)), 17);
  // A wild 7 shows as a 7 of its suit.
  EXPECT_EQ(PictureIndexOf(MakeCard(7, 2, true)), 7 + 32);
  EXPECT_EQ(RankName(10), "10");
  EXPECT_EQ(RankName(11), "J");
  EXPECT_EQ(RankName(14), "A");
  EXPECT_EQ(RankName(15), "2");
  EXPECT_EQ(RankName(16), "小王");
  EXPECT_EQ(RankName(17), "大王");
  EXPECT_EQ(RankName(2), "");
  EXPECT_EQ(RankName(18), "");
  EXPECT_EQ(RankName(-1), "");
}

TEST(CardModel, OrderKeyPutsWildCardsFirst) {
  EXPECT_GT(OrderKey(MakeCard(3, 0, true)), OrderKey(MakeCard(17, 0)));
  EXPECT_GT(OrderKey(MakeCard(9, 3)), OrderKey(MakeCard(9, 2)));
  EXPECT_EQ(OrderKey(MakeCard(9, 3, false, 1)), OrderKey(MakeCard(9, 3, false, 50)));
  EXPECT_LT(OrderKeyIgnoringWild(MakeCard(3, 0, true)), OrderKeyIgnoringWild(MakeCard(4, 0)));
}

TEST(CardModel, DealtCardValidation) {
  EXPECT_TRUE(IsDealtCard(MakeCard(3, 0)));
  EXPECT_TRUE(IsDealtCard(MakeCard(17, 0, false, 255)));
  EXPECT_TRUE(IsDealtCard(MakeCard(15, 3, true)));
  EXPECT_FALSE(IsDealtCard(MakeCard(2, 0)));
  EXPECT_FALSE(IsDealtCard(MakeCard(18, 0)));
  EXPECT_FALSE(IsDealtCard(MakeCard(16, 1)));  // a joker has no suit
  EXPECT_FALSE(IsDealtCard(MakeCard(16, 0, true)));  // a joker is never wild
  EXPECT_FALSE(IsDealtCard(0x00000503));               // two suit bits
  EXPECT_FALSE(IsDealtCard(0x00000500));               // no suit
  EXPECT_FALSE(IsDealtCard(0x00020501));               // wild mark 2
  EXPECT_FALSE(IsDealtCard(WithStoodFor(MakeCard(5, 0, true), 7)));
}

}  // namespace
}  // namespace velmora::cards
