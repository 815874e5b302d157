/*
 * Checks of CanBeat over pairs of (type, ranks), of SortRanksDescending, and of MayPlayOver
 * between a Reading and the table's LastPlay. As the cases show, a play of the same type and card
 * count beats only with a higher main rank: the straight's, the triple's or the four's, never the
 * attachments'. Bombs and the rocket cross types, while an empty last play or an unknown type code
 * never gives a beat.
 */
#include <gtest/gtest.h>

#include "fixtures.h"

namespace velmora::cards {
namespace {

using CT = ComboType;

// One comparison: my type and ranks against the last play's, and whether mine beats it.
struct BeatCase {
  const char* name;
  CT myType;
  std::vector<RankValue> mine;
  CT lastType;
  std::vector<RankValue> last;
  bool beats;
};

TEST(CanBeat, Table) {
  // The bomb order these cases pin: the rocket beats any hard bomb, and a hard bomb beats any soft
  // bomb whatever the ranks (4s over 5s). Soft bombs compare by rank and beat a straight. Equal
  // plays never beat, a longer straight does not beat a shorter one, and a 2 loses to a joker.
  const std::vector<BeatCase> cases = {
      {"higher straight", CT::Straight, {4, 5, 6, 7, 8}, CT::Straight, {3, 4, 5, 6, 7}, true},
      {"equal straight", CT::Straight, {3, 4, 5, 6, 7}, CT::Straight, {7, 6, 5, 4, 3}, false},
      {"longer straight", CT::Straight, {4, 5, 6, 7, 8, 9}, CT::Straight, {3, 4, 5, 6, 7}, false},
      {"soft 5s on hard 4s", CT::SoftBomb, {5, 5, 5, 5}, CT::HardBomb, {4, 4, 4, 4}, false},
      {"hard 4s on soft 5s", CT::HardBomb, {4, 4, 4, 4}, CT::SoftBomb, {5, 5, 5, 5}, true},
      {"soft 6s on soft 5s", CT::SoftBomb, {6, 6, 6, 6}, CT::SoftBomb, {5, 5, 5, 5}, true},
      {"hard 2s on hard 2s", CT::HardBomb, {15, 15, 15, 15}, CT::HardBomb, {15, 15, 15, 15}, false},
      {"rocket on hard bomb", CT::Rocket, {16, 17}, CT::HardBomb, {15, 15, 15, 15}, true},
      {"rocket on rocket", CT::Rocket, {16, 17}, CT::Rocket, {17, 16}, false},
      {"hard bomb on rocket", CT::HardBomb, {15, 15, 15, 15}, CT::Rocket, {16, 17}, false},
      {"two on small joker", CT::Single, {15}, CT::Single, {16}, false},
      {"big joker on small joker", CT::Single, {17}, CT::Single, {16}, true},
      {"soft bomb on a straight", CT::SoftBomb, {3, 3, 3, 3}, CT::Straight, {10, 11, 12, 13, 14}, true},
      {"pair on a single", CT::Pair, {9, 9}, CT::Single, {3}, false},
      {"straight on a pair straight", CT::Straight, {8, 9, 10, 11, 12, 13}, CT::PairStraight, {3, 3, 4, 4, 5, 5},
       false},
      {"3 3 3 4 4 4 2 2 on 5 5 5 6 6 6 3 4", CT::TripleWithSingle, {3, 3, 3, 4, 4, 4, 15, 15}, CT::TripleWithSingle,
       {5, 5, 5, 6, 6, 6, 3, 4}, false},
      {"6 6 6 7 7 7 3 4 on 5 5 5 6 6 6 2 2", CT::TripleWithSingle, {6, 6, 6, 7, 7, 7, 3, 4}, CT::TripleWithSingle,
       {5, 5, 5, 6, 6, 6, 15, 15}, true},
      {"triple with single decided by the triple", CT::TripleWithSingle, {9, 9, 9, 3}, CT::TripleWithSingle,
       {8, 8, 8, 17}, true},
      {"triple with pair by the triple", CT::TripleWithPair, {7, 7, 7, 3, 3}, CT::TripleWithPair, {6, 6, 6, 14, 14},
       true},
      {"four with two by the four", CT::FourWithTwo, {6, 6, 6, 6, 3, 4}, CT::FourWithTwo, {5, 5, 5, 5, 17, 16},
       true},
      {"four with two pairs by the four", CT::FourWithTwoPairs, {4, 4, 4, 4, 3, 3, 5, 5}, CT::FourWithTwoPairs,
       {5, 5, 5, 5, 3, 3, 14, 14}, false},
      {"bomb on a free lead", CT::SoftBomb, {5, 5, 5, 5}, CT::None, {}, false},
      {"unknown code on a rocket", static_cast<CT>(13), {3}, CT::Rocket, {16, 17}, false},
      {"bomb on an unknown code", CT::HardBomb, {3, 3, 3, 3}, static_cast<CT>(13), {5}, false},
  };
  // EXPECT rather than ASSERT, so every case runs after a failure; the name tells which one
  // failed.
  for (const BeatCase& c : cases) {
    EXPECT_EQ(CanBeat(c.mine, c.myType, c.last, c.lastType), c.beats) << c.name;
  }
}

// The ranks come in unsorted. 4 8 6 5 7 still beats 3 7 5 4 6 as the straight 4..8 over 3..7, and
// the caller's vector keeps its order.
TEST(CanBeat, LeavesTheCallersRanksAlone) {
  const std::vector<RankValue> mine = {4, 8, 6, 5, 7};
  const std::vector<RankValue> last = {3, 7, 5, 4, 6};
  EXPECT_TRUE(CanBeat(mine, CT::Straight, last, CT::Straight));
  EXPECT_EQ(mine, (std::vector<RankValue>{4, 8, 6, 5, 7}));
}

TEST(CanBeat, SortRanksDescending) {
  std::vector<RankValue> ranks = {3, 17, 9, 9, 15, 4};
  SortRanksDescending(ranks);
  EXPECT_EQ(ranks, (std::vector<RankValue>{17, 15, 9, 9, 4, 3}));
}

// A default LastPlay is a free lead, over which any reading may go. LastPlayOf turns the pair of
// 9s into the table's last play, which the same pair then cannot beat but a pair of 10s can.
TEST(MayPlayOver, FreeLeadAndTheTable) {
  ReadingTable table;
  ClassifyPlay(CT::None, test::Naturals({9, 9}), WildFacts{7, 4}, table);
  const Reading& pair9 = table.rows[0];
  LastPlay last;
  EXPECT_TRUE(MayPlayOver(pair9, last));
  last = LastPlayOf(pair9);
  EXPECT_EQ(last.type, CT::Pair);
  EXPECT_EQ(last.count, 2);
  EXPECT_FALSE(MayPlayOver(pair9, last));
  // The table is reused: ClassifyPlay refills it from row 0, so rows[0] is now the pair of 10s.
  ClassifyPlay(CT::Pair, test::Naturals({10, 10}), WildFacts{7, 4}, table);
  EXPECT_TRUE(MayPlayOver(table.rows[0], last));
  last.count = 99;  // a corrupt count never reads past the ranks
  EXPECT_FALSE(MayPlayOver(table.rows[0], last));
}

}  // namespace
}  // namespace velmora::cards
