/*
 * Table-driven checks of ClassifyPlay, which reads a set of cards under a round's wild facts (the
 * wild rank and how many wild cards the round has), fills a ReadingTable with every way the cards
 * can be read, and returns a mask of the reading types. Each ClassifyCase gives the wanted type,
 * the cards, the expected mask and the expected readings in table order, and ClassifyTable runs
 * them as named parameters. Further tests pin the refusals, the ten-row table limit, the chain
 * search handing its counts back unchanged, and MatchPlay, which accepts a play only when some
 * reading puts each wild card at the rank it claims to stand for.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace velmora::cards {
namespace {

using test::N;
using test::Naturals;
using test::Wc;
using CT = ComboType;

// One row the table must hold. It is compared with the row at the same index, so readings must
// come out in exactly this order.
struct ExpectedReading {
  CT type;
  std::vector<int> ranks;
  std::vector<int> wild;  // the first wild ranks the reading must carry
};

// The mask ORs one bit per reading type, as the cases show: 1 single, 2 pair, 4 straight, 8 pair
// straight, 16 triple, 32 triple with single, 64 triple with pair, 128 four with two, 512 soft
// bomb, 1024 hard bomb, 2048 rocket. So w w w w 7 8, read nine ways, gives 128 + 16 + 8 + 4 = 156,
// and in every case here the mask is 0 exactly where `readings` is empty.
struct ClassifyCase {
  const char* name;
  WildFacts wild;
  CT wanted;
  std::vector<CardValue> cards;
  TypeMask mask;
  std::vector<ExpectedReading> readings;
};

// Takes `a` by value, so the caller's vector is untouched and the joined copy comes back.
std::vector<CardValue> Join(std::vector<CardValue> a, std::initializer_list<CardValue> b) {
  a.insert(a.end(), b);
  return a;
}

// W = 7 unless a case says otherwise; the wild cards are printed 7s.
constexpr WildFacts kW7C4{7, 4};
constexpr WildFacts kW7C2{7, 2};
// Each use of `w` is the same value, so `{w, w, w}` is three equal card values. No case here needs
// them to be distinct cards.
const CardValue w = Wc(7);

// Built once as a function-local static, so ValuesIn and the name generator both see the same
// vector.
const std::vector<ClassifyCase>& Cases() {
  // A wanted type filters the readings, except bombs and the rocket, which come back whatever is
  // wanted: 5 5 5 w asked as a triple with single is a soft bomb. Two natural 7s with both of the
  // round's two wild cards are a hard bomb, while with four wild cards in the round the same cards
  // are soft. A spare wild single reads as 3.
  static const std::vector<ClassifyCase> cases = {
      {"single", kW7C4, CT::None, {N(9)}, 1, {{CT::Single, {9}, {}}}},
      {"single joker", kW7C4, CT::Single, {N(17)}, 1, {{CT::Single, {17}, {}}}},
      {"single wild reads as itself", kW7C4, CT::None, {Wc(9)}, 1, {{CT::Single, {9}, {9}}}},
      {"single when a pair is wanted", kW7C4, CT::Pair, {N(9)}, 0, {}},
      {"natural pair", kW7C4, CT::None, Naturals({5, 5}), 2, {{CT::Pair, {5, 5}, {}}}},
      {"pair of twos", kW7C4, CT::Pair, Naturals({15, 15}), 2, {{CT::Pair, {15, 15}, {}}}},
      {"wild joins a natural", kW7C4, CT::None, {N(9), w}, 2, {{CT::Pair, {9, 9}, {9}}}},
      {"wild first joins the second", kW7C4, CT::None, {w, N(9)}, 2, {{CT::Pair, {9, 9}, {9}}}},
      {"two wild cards of one print", kW7C4, CT::None, {Wc(7, 2), Wc(7, 3)}, 2, {{CT::Pair, {7, 7}, {7, 7}}}},
      {"two different naturals", kW7C4, CT::None, Naturals({5, 6}), 0, {}},
      {"rocket", kW7C4, CT::None, {N(16), N(17)}, 2048, {{CT::Rocket, {16, 17}, {}}}},
      {"rocket when a straight is wanted", kW7C4, CT::Straight, {N(16), N(17)}, 2048, {{CT::Rocket, {16, 17}, {}}}},
      {"joker with a wild card", kW7C4, CT::None, {N(16), w}, 0, {}},
      {"joker with a natural", kW7C4, CT::None, {N(3), N(17)}, 0, {}},
      {"natural triple", kW7C4, CT::None, Naturals({9, 9, 9}), 16, {{CT::Triple, {9, 9, 9}, {}}}},
      {"triple of twos", kW7C4, CT::None, Naturals({15, 15, 15}), 16, {{CT::Triple, {15, 15, 15}, {}}}},
      {"three wild cards are a triple of themselves", kW7C4, CT::None, {Wc(7, 0), Wc(7, 1), Wc(7, 2)}, 16,
       {{CT::Triple, {7, 7, 7}, {7, 7, 7}}}},
      {"triple with a wild card", kW7C4, CT::None, {N(9), N(9), w}, 16, {{CT::Triple, {9, 9, 9}, {9}}}},
      {"5 5 5 w is a soft bomb", kW7C4, CT::None, Join(Naturals({5, 5, 5}), {w}), 512,
       {{CT::SoftBomb, {5, 5, 5, 5}, {5}}}},
      {"5 5 5 w on a triple with single", kW7C4, CT::TripleWithSingle, Join(Naturals({5, 5, 5}), {w}), 512,
       {{CT::SoftBomb, {5, 5, 5, 5}, {5}}}},
      {"3 3 3 4", kW7C4, CT::None, Naturals({3, 3, 3, 4}), 32, {{CT::TripleWithSingle, {3, 3, 3, 4}, {}}}},
      {"2 2 2 3", kW7C4, CT::None, Naturals({15, 15, 15, 3}), 32, {{CT::TripleWithSingle, {15, 15, 15, 3}, {}}}},
      {"triple with a joker", kW7C4, CT::None, Naturals({9, 9, 9, 17}), 32,
       {{CT::TripleWithSingle, {9, 9, 9, 17}, {}}}},
      {"natural hard bomb", kW7C4, CT::None, Naturals({5, 5, 5, 5}), 1024, {{CT::HardBomb, {5, 5, 5, 5}, {}}}},
      {"four wild cards, all of the round's", kW7C4, CT::None, {Wc(7, 0), Wc(7, 1), Wc(7, 2), Wc(7, 3)}, 1024,
       {{CT::HardBomb, {7, 7, 7, 7}, {7, 7, 7, 7}}}},
      {"7 7 w w with two wild cards in the round", {13, 2}, CT::None, {N(7, 0), N(7, 1), Wc(13, 2), Wc(13, 3)},
       1024, {{CT::HardBomb, {7, 7, 7, 7}, {7, 7}}}},
      {"7 7 w w with four wild cards in the round", {13, 4}, CT::None, {N(7, 0), N(7, 1), Wc(13, 2), Wc(13, 3)},
       512, {{CT::SoftBomb, {7, 7, 7, 7}, {7, 7}}}},
      {"3 3 4 4", kW7C4, CT::None, Naturals({3, 3, 4, 4}), 0, {}},
      {"5 5 5 6 6", kW7C4, CT::None, Naturals({5, 5, 5, 6, 6}), 0, {}},
      {"w w w 6 6", kW7C4, CT::None, Join(Naturals({6, 6}), {w, w, w}), 64,
       {{CT::TripleWithPair, {7, 7, 7, 6, 6}, {7, 7, 7}}}},
      {"10 J Q K A", kW7C4, CT::None, Naturals({10, 11, 12, 13, 14}), 4,
       {{CT::Straight, {10, 11, 12, 13, 14}, {}}}},
      {"J Q K A 2", kW7C4, CT::None, Naturals({11, 12, 13, 14, 15}), 0, {}},
      {"3 to A", kW7C4, CT::Straight, Naturals({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}), 4,
       {{CT::Straight, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, {}}}},
      {"straight wanted but a pair given", kW7C4, CT::Straight, Naturals({5, 5}), 0, {}},
      {"3 4 5 6 w", kW7C4, CT::None, Join(Naturals({3, 4, 5, 6}), {w}), 4, {{CT::Straight, {3, 4, 5, 6, 7}, {7}}}},
      {"w 4 5 6 7", {9, 4}, CT::None, Join(Naturals({4, 5, 6, 7}), {Wc(9)}), 4,
       {{CT::Straight, {3, 4, 5, 6, 7}, {3}}, {CT::Straight, {4, 5, 6, 7, 8}, {8}}}},
      {"w w w 5 6", kW7C4, CT::None, Join(Naturals({5, 6}), {w, w, w}), 4,
       {{CT::Straight, {3, 4, 5, 6, 7}, {3, 4, 7}},
        {CT::Straight, {4, 5, 6, 7, 8}, {4, 7, 8}},
        {CT::Straight, {5, 6, 7, 8, 9}, {7, 8, 9}}}},
      {"pair straight with a gap filled", kW7C4, CT::None, Join(Naturals({9, 9, 10, 11, 11}), {w}), 8,
       {{CT::PairStraight, {9, 9, 10, 10, 11, 11}, {10}}}},
      {"pair straight capped at A", kW7C4, CT::None, Naturals({13, 13, 14, 14, 15, 15}), 0, {}},
      {"triple chain", kW7C4, CT::None, Naturals({8, 8, 8, 9, 9, 9}), 16, {{CT::Triple, {8, 8, 8, 9, 9, 9}, {}}}},
      {"triple chain with singles", kW7C4, CT::None, Naturals({8, 8, 8, 9, 9, 9, 3, 17}), 32,
       {{CT::TripleWithSingle, {8, 8, 8, 9, 9, 9, 3, 17}, {}}}},
      {"2 2 2 A A A 3 4", kW7C4, CT::None, Naturals({15, 15, 15, 14, 14, 14, 3, 4}), 0, {}},
      {"triple chain with a spare wild single", kW7C4, CT::None, Join(Naturals({8, 8, 8, 9, 9, 9, 5}), {w}), 32,
       {{CT::TripleWithSingle, {8, 8, 8, 9, 9, 9, 5, 3}, {3}}}},
      {"w w w w 5 9", kW7C4, CT::None, Join(Naturals({5, 9}), {w, w, w, w}), 132,
       {{CT::FourWithTwo, {7, 7, 7, 7, 5, 9}, {7, 7, 7, 7}},
        {CT::Straight, {4, 5, 6, 7, 8, 9}, {4, 6, 7, 8}},
        {CT::Straight, {5, 6, 7, 8, 9, 10}, {6, 7, 8, 10}}}},
      {"w w w w 5 9 wanted four with two", kW7C4, CT::FourWithTwo, Join(Naturals({5, 9}), {w, w, w, w}), 128,
       {{CT::FourWithTwo, {7, 7, 7, 7, 5, 9}, {7, 7, 7, 7}}}},
      {"w w w w 7 8", kW7C4, CT::None, Join(Naturals({7, 8}), {w, w, w, w}), 156,
       {{CT::FourWithTwo, {7, 7, 7, 7, 7, 8}, {7, 7, 7, 7}},
        {CT::Triple, {7, 7, 7, 8, 8, 8}, {7, 7, 8, 8}},
        {CT::PairStraight, {6, 6, 7, 7, 8, 8}, {6, 6, 7, 8}},
        {CT::PairStraight, {7, 7, 8, 8, 9, 9}, {7, 8, 9, 9}},
        {CT::Straight, {3, 4, 5, 6, 7, 8}, {3, 4, 5, 6}},
        {CT::Straight, {4, 5, 6, 7, 8, 9}, {4, 5, 6, 9}},
        {CT::Straight, {5, 6, 7, 8, 9, 10}, {5, 6, 9, 10}},
        {CT::Straight, {6, 7, 8, 9, 10, 11}, {6, 9, 10, 11}},
        {CT::Straight, {7, 8, 9, 10, 11, 12}, {9, 10, 11, 12}}}},
      {"5 5 5 5 w 9", kW7C4, CT::None, Join(Naturals({5, 5, 5, 5, 9}), {w}), 128,
       {{CT::FourWithTwo, {5, 5, 5, 5, 9, 3}, {3}}}},
      {"5 5 5 5 3 17", kW7C4, CT::None, Naturals({5, 5, 5, 5, 3, 17}), 128,
       {{CT::FourWithTwo, {5, 5, 5, 5, 3, 17}, {}}}},
      {"w w 5 5 5 5", kW7C4, CT::None, Join(Naturals({5, 5, 5, 5}), {w, w}), 0, {}},
      {"5 5 5 5 6 6", kW7C4, CT::None, Naturals({5, 5, 5, 5, 6, 6}), 0, {}},
      {"four of twos with two", kW7C4, CT::None, Naturals({15, 15, 15, 15, 3, 4}), 128,
       {{CT::FourWithTwo, {15, 15, 15, 15, 3, 4}, {}}}},
  };
  return cases;
}

// Empty fixture; TEST_P gets each ClassifyCase through GetParam.
class ClassifyTable : public ::testing::TestWithParam<ClassifyCase> {};

// The row count is asserted before the loop, so a short table ends the test instead of reading
// rows past table.count. Only the first want.wild.size() wild ranks are compared.
TEST_P(ClassifyTable, MaskAndReadingsInOrder) {
  const ClassifyCase& c = GetParam();
  ReadingTable table;
  const TypeMask mask = ClassifyPlay(c.wanted, c.cards, c.wild, table);
  EXPECT_EQ(mask, c.mask);
  ASSERT_EQ(table.count, static_cast<int>(c.readings.size()));
  for (int i = 0; i < table.count; ++i) {
    SCOPED_TRACE(i);
    const Reading& got = table.rows[static_cast<std::size_t>(i)];
    const ExpectedReading& want = c.readings[static_cast<std::size_t>(i)];
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(test::Ranks(got), want.ranks);
    EXPECT_EQ(test::WildRanks(got, static_cast<int>(want.wild.size())), want.wild);
  }
}

// gtest parameter names may hold only letters, digits and underscores and must be unique. Every
// other character therefore becomes '_' and the case index is appended: "5 5 5 w is a soft bomb"
// at index 18 becomes "5_5_5_w_is_a_soft_bomb_18".
INSTANTIATE_TEST_SUITE_P(Cases, ClassifyTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ClassifyCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) {
                             // Cast to unsigned char because std::isalnum is undefined for
                             // negative char values, which bytes of non-ASCII text give.
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name + "_" + std::to_string(info.index);
                         });

// table.count starts at 3 to show that ClassifyPlay clears the table even when it refuses. Each
// play here returns 0: no cards, five wild cards, 21 cards, a card of rank 2 and a wild joker.
TEST(Classify, RefusesWhatNoDeckHolds) {
  ReadingTable table;
  table.count = 3;
  EXPECT_EQ(ClassifyPlay(CT::None, std::span<const CardValue>{}, kW7C4, table), 0);
  EXPECT_EQ(table.count, 0);
  const std::vector<CardValue> fiveWild(5, w);
  EXPECT_EQ(ClassifyPlay(CT::None, fiveWild, kW7C4, table), 0);
  const std::vector<CardValue> tooMany(21, N(3));
  EXPECT_EQ(ClassifyPlay(CT::None, tooMany, kW7C4, table), 0);
  EXPECT_EQ(ClassifyPlay(CT::None, std::vector<CardValue>{MakeCard(2, 0)}, kW7C4, table), 0);
  EXPECT_EQ(ClassifyPlay(CT::None, std::vector<CardValue>{MakeCard(16, 0, true)}, kW7C4, table), 0);
  EXPECT_EQ(table.count, 0);
}

TEST(Classify, ReadingLimitOfTen) {
  // w w w 5 6 has three straight readings. A table that reaches ten rows
  // keeps them but does not report the type; a full table records nothing.
  const RankCounts start = RankCountsOf(Join(Naturals({5, 6}), {w, w, w}));
  struct Case {
    int filled;
    bool reported;
    int countAfter;
  };
  // Three readings arrive on top of `filled` rows. Starting from 6, the table ends at 9 and the
  // type is reported. From 7 it reaches exactly 10 and is already not reported. From 8 it stops at
  // 10 after two rows, and from 10 it adds none.
  for (const Case c : {Case{6, true, 9}, Case{7, false, 10}, Case{8, false, 10}, Case{10, false, 10}}) {
    SCOPED_TRACE(c.filled);
    ReadingTable table;
    table.count = c.filled;
    RankCounts counts = start;
    EXPECT_EQ(FindChainReadings(CT::Straight, 1, 0, 5, 14, counts, table), c.reported);
    EXPECT_EQ(table.count, c.countAfter);
    EXPECT_EQ(counts, start);
  }
}

TEST(Classify, ThreeWildCardsWithAJokerFillTheTable) {
  // No bomb: every triple 3..2 with the joker attached would be a reading,
  // but the tenth fills the table, so the play is refused with the first
  // ten readings (triples 3..Q) left in the table.
  for (const CT wanted : {CT::None, CT::TripleWithSingle}) {
    SCOPED_TRACE(Code(wanted));
    ReadingTable table;
    // The result is 0 both when no type is wanted and when TripleWithSingle is, since a full table
    // is refused whatever was asked.
    EXPECT_EQ(ClassifyPlay(wanted, std::vector<CardValue>{N(16), Wc(7, 0), Wc(7, 1), Wc(7, 2)}, kW7C4, table), 0);
    ASSERT_EQ(table.count, kMaxReadings);
    for (int i = 0; i < kMaxReadings; ++i) {
      const Reading& row = table.rows[static_cast<std::size_t>(i)];
      const int r = 3 + i;
      EXPECT_EQ(row.type, CT::TripleWithSingle);
      EXPECT_EQ(test::Ranks(row), (std::vector<int>{r, r, r, 16}));
      // Every row carries all three wild cards at the triple's rank r, with the joker as the
      // single.
      EXPECT_EQ(test::WildRanks(row, 3), (std::vector<int>{r, r, r}));
    }
  }
}

// FindChainReadings works on a mutable RankCounts. It must hand back the counts it received and
// still record the three straight readings of w w w 5 6: 3..7, 4..8 and 5..9.
TEST(Classify, ChainSearchRestoresTheCounts) {
  RankCounts counts = RankCountsOf(Join(Naturals({5, 6}), {w, w, w}));
  const RankCounts before = counts;
  ReadingTable table;
  EXPECT_TRUE(FindChainReadings(CT::Straight, 1, 0, 5, 14, counts, table));
  EXPECT_EQ(counts, before);
  EXPECT_EQ(table.count, 3);
}

// MatchPlay returns the index of the reading that fits the claimed type and every wild card's
// stood-for rank, or -1. With wild rank 9, w 4 5 6 7 reads only as 3..7 or 4..8, so stood-for 8 or
// 3 matches and 10 does not. A wrong type (Pair) or an open one (None) also fails.
TEST(MatchPlay, AcceptsOnlyTheClaimedReading) {
  ReadingTable table;
  // w 4 5 6 7 sent as 4..8: the wild card stands for 8.
  std::vector<CardValue> played = Naturals({4, 5, 6, 7});
  played.push_back(WithStoodFor(Wc(9), 8));
  const WildFacts wild{9, 4};
  const int row = MatchPlay(CT::Straight, played, wild, table);
  ASSERT_GE(row, 0);
  EXPECT_EQ(test::Ranks(table.rows[static_cast<std::size_t>(row)]), (std::vector<int>{4, 5, 6, 7, 8}));

  played.back() = WithStoodFor(Wc(9), 10);  // no reading puts it at 10
  EXPECT_EQ(MatchPlay(CT::Straight, played, wild, table), -1);
  played.back() = WithStoodFor(Wc(9), 3);
  EXPECT_GE(MatchPlay(CT::Straight, played, wild, table), 0);
  EXPECT_EQ(MatchPlay(CT::Pair, played, wild, table), -1);
  EXPECT_EQ(MatchPlay(CT::None, played, wild, table), -1);

  // The mended bomb: natural 7s with all the round's wild cards, standing for 7.
  const std::vector<CardValue> bomb = {WithStoodFor(Wc(13, 2), 7), N(7, 0), WithStoodFor(Wc(13, 3), 7), N(7, 1)};
  // With two wild cards in the round and both used, the bomb matches as hard and not as soft. With
  // four in the round it matches as soft.
  EXPECT_GE(MatchPlay(CT::HardBomb, bomb, {13, 2}, table), 0);
  EXPECT_EQ(MatchPlay(CT::SoftBomb, bomb, {13, 2}, table), -1);
  EXPECT_GE(MatchPlay(CT::SoftBomb, bomb, {13, 4}, table), 0);
}

}  // namespace
}  // namespace velmora::cards
