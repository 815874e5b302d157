/*
 * Checks the engine's play reader and beat rule by properties over seeded random plays, then pins
 * totals over seeded deals. ReadingsOfRandomPlays classifies each random play as a free lead
 * twice: once into a fresh table and once into a table reused across every play. Both must agree
 * row by row. Each legal reading must account for every card and must not beat itself.
 * EveryBombBeatsEveryNonBomb checks CanBeat directly on rank lists. The pinned test folds each
 * reading and each hint into a multiply-xor hash, so any change shows up as a changed number.
 */
#include <gtest/gtest.h>

#include "deals.h"
#include "fixtures.h"

namespace velmora::cards {
namespace {

using CT = ComboType;
using test::SplitMix;

// The reading's positions are the natural cards at their own ranks plus one
// position per wild card at a rank 3..2.
::testing::AssertionResult AccountsForCards(const Reading& r, const std::vector<CardValue>& cards) {
  // The count is checked first, so the walk below can pair each card with at most one position.
  if (r.cardCount != cards.size()) return ::testing::AssertionFailure() << "card count " << int(r.cardCount);
  std::vector<int> positions = test::Ranks(r);
  int wild = 0;
  for (CardValue v : cards) {
    if (IsWild(v)) {
      ++wild;
      continue;
    }
    // Each natural removes one matching position, so duplicates each need their own position. A
    // pair of 5s needs two 5 positions.
    auto it = std::find(positions.begin(), positions.end(), RankOf(v));
    if (it == positions.end()) return ::testing::AssertionFailure() << "natural " << int(RankOf(v)) << " missing";
    positions.erase(it);
  }
  // Whatever positions remain must match the wild cards one to one. For cards 5, 5 and a wild card
  // read as 5,5,6, the 6 is left over for the single wild card.
  if (static_cast<int>(positions.size()) != wild) return ::testing::AssertionFailure() << "wild positions";
  for (int p : positions) {
    // Positions 16 and 17 are refused for a wild card, as is anything below 3.
    if (p < 3 || p > 15) return ::testing::AssertionFailure() << "wild card stands for " << p;
  }
  return ::testing::AssertionSuccess();
}

TEST(Properties, ReadingsOfRandomPlays) {
  SplitMix rng(20261212);
  int legal = 0;
  // This table is never cleared between plays, so any leftover row that leaked into ClassifyPlay's
  // result would break the row-by-row match.
  ReadingTable reused;
  for (int round = 0; round < 300; ++round) {
    const test::Round r = test::RandomRound(rng);
    for (int i = 0; i < 60; ++i) {
      const std::vector<CardValue> play = test::RandomPlay(r, rng, 12);
      ReadingTable table;
      const TypeMask mask = ClassifyPlay(CT::None, play, r.wild, table);
      // A table reused from earlier plays gives the same readings.
      ASSERT_EQ(ClassifyPlay(CT::None, play, r.wild, reused), mask);
      // Only rows below count are compared. Stale rows past the count are not inspected.
      ASSERT_EQ(reused.count, table.count);
      for (int k = 0; k < table.count; ++k) {
        const Reading& a = table.rows[static_cast<std::size_t>(k)];
        const Reading& b = reused.rows[static_cast<std::size_t>(k)];
        ASSERT_EQ(a.type, b.type);
        ASSERT_EQ(test::Ranks(a), test::Ranks(b));
        ASSERT_EQ(a.wildCount, b.wildCount);
        ASSERT_EQ(test::WildRanks(a, a.wildCount), test::WildRanks(b, b.wildCount));
      }
      // A zero mask means no reading is legal. The table comparison above still ran for such
      // plays.
      if (mask == 0) continue;
      ++legal;
      for (int k = 0; k < table.count; ++k) {
        const Reading& reading = table.rows[static_cast<std::size_t>(k)];
        // A full table is exempt, since a table that overflowed may report none of its types in
        // the mask.
        ASSERT_TRUE(HasType(mask, reading.type) || table.count == kMaxReadings);
        ASSERT_TRUE(AccountsForCards(reading, play)) << "type " << Code(reading.type);
        const auto ranks = std::span(reading.positionRanks.data(), reading.cardCount);
        // Beating is strict: equal ranks of the same type never beat.
        ASSERT_FALSE(CanBeat(ranks, reading.type, ranks, reading.type));
        // A wanted type finds a subset of the same readings.
        if (!IsBomb(reading.type)) {
          ReadingTable only;
          EXPECT_EQ(ClassifyPlay(reading.type, play, r.wild, only), TypeBit(reading.type));
        }
      }
    }
  }
  // The count covers plays with a non-zero mask, which shows the random plays are not nearly all
  // illegal.
  EXPECT_GT(legal, 3000);  // the generator does reach legal plays
}

TEST(Properties, EveryBombBeatsEveryNonBomb) {
  const std::vector<RankValue> rocket = {16, 17};
  // Types 1..9 are paired with a fixed high rank list. A bomb of rank 3 must therefore win on type
  // alone, and lose nothing when the roles are swapped.
  for (int t = 1; t <= 9; ++t) {
    for (int bombRank = 3; bombRank <= 15; ++bombRank) {
      const std::vector<RankValue> bomb(4, static_cast<RankValue>(bombRank));
      const std::vector<RankValue> other = {17, 17, 17, 17, 16};
      const CT type = static_cast<CT>(t);
      EXPECT_TRUE(CanBeat(bomb, CT::SoftBomb, other, type));
      EXPECT_TRUE(CanBeat(bomb, CT::HardBomb, other, type));
      EXPECT_FALSE(CanBeat(other, type, bomb, CT::SoftBomb));
      EXPECT_FALSE(CanBeat(other, type, bomb, CT::HardBomb));
    }
    // A rocket must also beat a single rank-15 card under each of these types.
    EXPECT_TRUE(CanBeat(rocket, CT::Rocket, std::vector<RankValue>{15}, static_cast<CT>(t)));
  }
}

// Pinned counts of every reading and hint over seeded deals: any change to
// the engine's readings, their order or the hints moves these numbers.
TEST(Properties, PinnedCountsOverSeededDeals) {
  SplitMix rng(7);
  std::uint64_t readings = 0, masks = 0, hints = 0, signature = 1469598103934665603ull;
  auto mix = [&signature](std::uint64_t x) { signature = (signature ^ x) * 1099511628211ull; };
  for (int round = 0; round < 200; ++round) {
    const test::Round r = test::RandomRound(rng);
    std::vector<CardValue> hand(r.deck.begin(), r.deck.begin() + 17 + rng.Below(4));
    // BuildHints gets the hand in descending OrderKey order. The pinned numbers depend on this
    // order.
    std::sort(hand.begin(), hand.end(), [](CardValue a, CardValue b) { return OrderKey(a) > OrderKey(b); });
    for (int i = 0; i < 40; ++i) {
      const std::vector<CardValue> play = test::RandomPlay(r, rng, 12);
      ReadingTable table;
      const TypeMask mask = ClassifyPlay(CT::None, play, r.wild, table);
      // Masks are summed as numbers, so a type bit moving changes the total even when the reading
      // count stays the same.
      masks += mask;
      readings += static_cast<std::uint64_t>(table.count);
      for (int k = 0; k < table.count; ++k) {
        const Reading& reading = table.rows[static_cast<std::size_t>(k)];
        mix(Code(reading.type));
        for (int p = 0; p < reading.cardCount; ++p) mix(reading.positionRanks[static_cast<std::size_t>(p)]);
        for (int p = 0; p < reading.wildCount; ++p) mix(reading.wildRanks[static_cast<std::size_t>(p)]);
        // The hand's hints against this reading.
        HintTable hintTable;
        // Hints are built against each reading in turn, with only the round's wild rank passed.
        BuildHints(LastPlayOf(reading), hand, r.wild.wildRank, hintTable);
        hints += static_cast<std::uint64_t>(hintTable.count);
        for (int h = 0; h < hintTable.count; ++h) {
          const Reading& hint = hintTable.rows[static_cast<std::size_t>(h)];
          mix(Code(hint.type));
          for (int p = 0; p < hint.cardCount; ++p) mix(hint.positionRanks[static_cast<std::size_t>(p)]);
        }
      }
    }
  }
  // These totals hold only for seed 7 and the loop bounds above.
  EXPECT_EQ(readings, 3537u);
  EXPECT_EQ(masks, 445033u);
  EXPECT_EQ(hints, 13600u);
  EXPECT_EQ(signature, 3265788098248053777ull);
}

}  // namespace
}  // namespace velmora::cards
