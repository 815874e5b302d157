/*
 * Tests of the hint search. BuildHints fills a HintTable with readings from a hand that can go
 * over the table's LastPlay, and PickHintCards turns one hint into the hand slots to raise,
 * natural cards before wild ones. Fixed cases pin the hints and their order; others check the
 * table limit and that attachments never take a rank the triple or chain uses. Through CardsOfHint
 * and JudgedLegal, further tests check that each hint's cards pass the server's MatchPlay and
 * MayPlayOver, on chosen hands and over seeded random rounds from deals.h.
 */
#include <gtest/gtest.h>

#include "deals.h"
#include "fixtures.h"

namespace velmora::cards {
namespace {

using test::N;
using test::Naturals;
using test::Wc;
using CT = ComboType;

// Builds a LastPlay whose count is the number of ranks given. The ranks must fit in last.ranks,
// since std::copy does not check its size.
LastPlay Last(CT type, std::vector<RankValue> ranks) {
  LastPlay last;
  last.type = type;
  last.count = static_cast<int>(ranks.size());
  std::copy(ranks.begin(), ranks.end(), last.ranks.begin());
  return last;
}

// A hand, the round's wild rank and the table's last play, with the hints BuildHints must list for
// them.
struct HintCase {
  const char* name;
  RankValue wildRank;
  std::vector<CardValue> hand;
  LastPlay last;
  std::vector<std::pair<CT, std::vector<int>>> hints;  // type and positions, in table order
};

TEST(BuildHints, Table) {
  // From these cases: one hint per rank (two 10s give one single 10), and the rocket after the
  // singles. A wild pair of the wild rank comes before other pairs, a wild card beside a natural
  // triple makes a soft bomb rather than serving as its single, and soft bombs come before hard
  // ones. Nothing is offered over a rocket, on a free lead, or when the hand has fewer cards than
  // the play.
  const std::vector<HintCase> cases = {
      {"singles above a 9", 7, {N(10, 0), N(10, 1), N(13), Wc(7)}, Last(CT::Single, {9}),
       {{CT::Single, {10}}, {CT::Single, {13}}}},
      {"singles and the rocket", 7, {N(10), N(16), N(17)}, Last(CT::Single, {9}),
       {{CT::Single, {10}}, {CT::Single, {16}}, {CT::Single, {17}}, {CT::Rocket, {16, 17}}}},
      {"pair from an 8 and a wild card", 3, {Wc(3, 0), Wc(3, 1), N(8)}, Last(CT::Pair, {5, 5}),
       {{CT::Pair, {8, 8}}}},
      {"wild pair of the wild rank first", 7, {Wc(7, 0), Wc(7, 1), N(8)}, Last(CT::Pair, {5, 5}),
       {{CT::Pair, {7, 7}}, {CT::Pair, {8, 8}}}},
      {"straights above 5..9", 7, Naturals({6, 7, 8, 9, 10, 11, 3}), Last(CT::Straight, {5, 6, 7, 8, 9}),
       {{CT::Straight, {6, 7, 8, 9, 10}}, {CT::Straight, {7, 8, 9, 10, 11}}}},
      {"triple with single", 7, Naturals({9, 9, 9, 4, 4, 12}), Last(CT::TripleWithSingle, {8, 8, 8, 3}),
       {{CT::TripleWithSingle, {9, 9, 9, 4}}}},
      {"a wild card beside a triple is a bomb, not its single", 7, {N(9, 0), N(9, 1), N(9, 2), Wc(7)},
       Last(CT::TripleWithSingle, {8, 8, 8, 3}), {{CT::SoftBomb, {9, 9, 9, 9}}}},
      {"soft then hard bombs", 7, {Wc(7), N(5, 0), N(5, 1), N(5, 2), N(6, 0), N(6, 1), N(6, 2), N(6, 3)},
       Last(CT::Pair, {14, 14}),
       {{CT::SoftBomb, {5, 5, 5, 5}}, {CT::HardBomb, {6, 6, 6, 6}}}},
      {"four wild cards are a hard bomb of their rank", 7, {Wc(7, 0), Wc(7, 1), Wc(7, 2), Wc(7, 3)},
       Last(CT::Single, {17}), {{CT::HardBomb, {7, 7, 7, 7}}}},
      {"higher soft bomb on a soft bomb, then hard", 7, {Wc(7), N(9, 0), N(9, 1), N(9, 2), N(4, 0), N(4, 1), N(4, 2), N(4, 3)},
       Last(CT::SoftBomb, {8, 8, 8, 8}), {{CT::SoftBomb, {9, 9, 9, 9}}, {CT::HardBomb, {4, 4, 4, 4}}}},
      {"only higher hard bombs on a hard bomb", 7, Naturals({4, 4, 4, 4, 9, 9, 9, 9, 16, 17}),
       Last(CT::HardBomb, {8, 8, 8, 8}), {{CT::HardBomb, {9, 9, 9, 9}}, {CT::Rocket, {16, 17}}}},
      {"rocket on the table", 7, Naturals({4, 4, 4, 4, 16, 17}), Last(CT::Rocket, {16, 17}), {}},
      {"free lead", 7, Naturals({4, 5}), LastPlay{}, {}},
      {"hand smaller than the play", 7, Naturals({10, 11, 12, 13}), Last(CT::Straight, {5, 6, 7, 8, 9}), {}},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    HintTable table;
    BuildHints(c.last, c.hand, c.wildRank, table);
    // The count is asserted first, so the loop never indexes expected hints that are not there.
    ASSERT_EQ(table.count, static_cast<int>(c.hints.size()));
    for (int i = 0; i < table.count; ++i) {
      EXPECT_EQ(table.rows[static_cast<std::size_t>(i)].type, c.hints[static_cast<std::size_t>(i)].first) << i;
      EXPECT_EQ(test::Ranks(table.rows[static_cast<std::size_t>(i)]), c.hints[static_cast<std::size_t>(i)].second) << i;
    }
  }
}

TEST(BuildHints, StopsAddingAtTheLimit) {
  // Every single above a 3 from a full spread, then bombs: more than 21.
  std::vector<CardValue> hand;
  // One natural of each rank 4..2 and both jokers, then three more 9s and three more 10s to make
  // four of each: 20 cards.
  for (int r = 4; r <= 15; ++r) hand.push_back(N(r));
  hand.push_back(N(16));
  hand.push_back(N(17));
  for (int s = 1; s < 4; ++s) hand.push_back(N(9, s));
  for (int s = 1; s < 4; ++s) hand.push_back(N(10, s));
  ASSERT_EQ(hand.size(), 20u);
  HintTable table;
  BuildHints(Last(CT::Single, {3}), hand, 7, table);
  // 14 singles, hard bombs of 9 and 10, the rocket: 17, under the limit.
  EXPECT_EQ(table.count, 17);

  RankCounts counts = RankCountsOf(hand);
  HintTable full;
  // Starting at 20 rows, the search can only reach kHintLimit. The counts it worked on must come
  // back equal to RankCountsOf(hand).
  full.count = 20;
  FindHints(CT::Single, 1, 1, 0, 1, 4, 17, counts, 7, full);
  EXPECT_EQ(full.count, kHintLimit);  // one more, then no further
  EXPECT_EQ(counts, RankCountsOf(hand));
}

TEST(PickHintCards, RaisesNaturalCardsThenWildCards) {
  const std::vector<CardValue> hand = {Wc(3, 0), Wc(3, 1), N(8), N(5)};
  HintTable table;
  BuildHints(Last(CT::Pair, {5, 5}), hand, 3, table);
  ASSERT_EQ(table.count, 1);
  int slots[20];
  // The only hint is a pair of 8s, since the two wild 3s as themselves do not beat 5 5. It takes
  // the 8 and one wild card.
  ASSERT_EQ(PickHintCards(table.rows[0], hand, slots), 2);
  EXPECT_EQ(slots[0], 2);  // the 8
  EXPECT_EQ(slots[1], 0);  // the first wild card

  // A pair of 12s from a hand with one 12 and no wild card: PickHintCards fills what it can and
  // returns 1, less than cardCount.
  Reading impossible;
  impossible.type = CT::Pair;
  impossible.cardCount = 2;
  impossible.positionRanks[0] = impossible.positionRanks[1] = 12;
  EXPECT_EQ(PickHintCards(impossible, std::vector<CardValue>{N(12), N(3)}, slots), 1);
}

TEST(PickHintCards, EveryHintIsAPlayThatBeatsTheTable) {
  // Against a Straight 5..9 with two wild cards in a 17-card hand.
  const std::vector<CardValue> hand = {Wc(7, 0), Wc(7, 1), N(16), N(15), N(14), N(13), N(12, 0), N(12, 1),
                                       N(11), N(10), N(9, 0), N(9, 1), N(9, 2), N(8), N(6), N(4), N(3)};
  const LastPlay last = Last(CT::Straight, {5, 6, 7, 8, 9});
  HintTable hints;
  BuildHints(last, hand, 7, hints);
  ASSERT_GT(hints.count, 3);
  for (int h = 0; h < hints.count; ++h) {
    SCOPED_TRACE(h);
    int slots[20];
    const Reading& hint = hints.rows[static_cast<std::size_t>(h)];
    const int k = PickHintCards(hint, hand, slots);
    ASSERT_EQ(k, hint.cardCount);
    // The picked cards are reordered naturals first and wild after, as the client collects a play.
    // They are classified with wild facts {7, 2}, matching the hand's two wild 7s.
    std::vector<CardValue> naturals, wilds;
    for (int i = 0; i < k; ++i) (IsWild(hand[slots[i]]) ? wilds : naturals).push_back(hand[slots[i]]);
    naturals.insert(naturals.end(), wilds.begin(), wilds.end());
    ReadingTable readings;
    ClassifyPlay(last.type, naturals, WildFacts{7, 2}, readings);
    bool beats = false;
    // Any one reading that goes over the straight 5..9 is enough.
    for (int r = 0; r < readings.count; ++r) beats |= MayPlayOver(readings.rows[static_cast<std::size_t>(r)], last);
    EXPECT_TRUE(beats);
  }
}


// An attachment never comes from a rank the triple or the chain uses: the
// fourth 4 beside 4 4 4 would be a bomb, a 6 beside 6 6 6 7 7 7 nothing.
TEST(BuildHints, AttachmentsNeverShareAChainRank) {
  // The triple 4 4 4 takes the 6 as its single, never the fourth 4, and the four 4s appear only as
  // a hard bomb.
  const std::vector<HintCase> cases = {
      {"a four beside its triple", 9, Naturals({4, 4, 4, 4, 6, 7}), Last(CT::TripleWithSingle, {3, 3, 3, 4}),
       {{CT::TripleWithSingle, {4, 4, 4, 6}}, {CT::HardBomb, {4, 4, 4, 4}}}},
      {"a six beside its chain", 9, Naturals({6, 6, 6, 6, 7, 7, 7, 5, 12}),
       Last(CT::TripleWithSingle, {3, 3, 3, 4, 4, 4, 8, 9}),
       {{CT::TripleWithSingle, {6, 6, 6, 7, 7, 7, 5, 12}}, {CT::HardBomb, {6, 6, 6, 6}}}},
      {"no other card to attach", 9, Naturals({6, 6, 6, 6}), Last(CT::TripleWithSingle, {3, 3, 3, 4}),
       {{CT::HardBomb, {6, 6, 6, 6}}}},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.name);
    HintTable table;
    BuildHints(c.last, c.hand, c.wildRank, table);
    ASSERT_EQ(table.count, static_cast<int>(c.hints.size()));
    for (int i = 0; i < table.count; ++i) {
      EXPECT_EQ(table.rows[static_cast<std::size_t>(i)].type, c.hints[static_cast<std::size_t>(i)].first) << i;
      EXPECT_EQ(test::Ranks(table.rows[static_cast<std::size_t>(i)]), c.hints[static_cast<std::size_t>(i)].second) << i;
    }
  }
}

// The hint's cards as the bots and the hint button play them: each raised
// wild card stands for the rank of its position.
std::vector<CardValue> CardsOfHint(const Reading& hint, const std::vector<CardValue>& hand) {
  int slots[20];
  const int n = PickHintCards(hint, hand, slots);
  std::vector<CardValue> cards;
  for (int j = 0; j < n; ++j) {
    const CardValue card = hand[static_cast<std::size_t>(slots[j])];
    cards.push_back(IsWild(card) ? WithStoodFor(card, hint.positionRanks[static_cast<std::size_t>(j)]) : card);
  }
  return cards;
}

// Whether the server's judge takes the hint's cards as the hint's type (a
// soft bomb that uses all of the round's wild cards is a hard one: the hint
// search does not know the round's count) and they beat the table.
::testing::AssertionResult JudgedLegal(const Reading& hint, const std::vector<CardValue>& hand, const WildFacts& wild,
                                       const LastPlay& last) {
  const std::vector<CardValue> cards = CardsOfHint(hint, hand);
  // PickHintCards returns fewer slots than cardCount when the hand cannot supply every position,
  // as the impossible pair above shows.
  if (static_cast<int>(cards.size()) != hint.cardCount) return ::testing::AssertionFailure() << "the hand lacks cards";
  ReadingTable judged;
  int row = MatchPlay(hint.type, cards, wild, judged);
  if (row < 0 && hint.type == CT::SoftBomb) row = MatchPlay(CT::HardBomb, cards, wild, judged);
  if (row < 0) {
    return ::testing::AssertionFailure() << "type " << Code(hint.type) << " "
                                         << ::testing::PrintToString(test::Ranks(hint)) << " is refused";
  }
  // The row MatchPlay picked, not the hint itself, is tested against the table, so the beat uses
  // the judge's own reading.
  if (!MayPlayOver(judged.rows[static_cast<std::size_t>(row)], last)) {
    return ::testing::AssertionFailure() << ::testing::PrintToString(test::Ranks(hint)) << " does not beat the table";
  }
  return ::testing::AssertionSuccess();
}

// Hints the engine itself used to refuse: four with two made with exactly two
// wild cards (the engine never reads those six cards as four with two), and a
// triple beside a single that four cards make a bomb of (three wild cards
// as themselves, or a triple whose single is a wild card).
TEST(BuildHints, NoHintTheJudgeRefuses) {
  struct Case {
    const char* name;
    WildFacts wild;
    std::vector<CardValue> hand;
    LastPlay last;
    std::vector<std::pair<CT, std::vector<int>>> hints;
  };
  const std::vector<Case> cases = {
      {"two wild cards fill the four", {9, 2}, {N(7, 0), N(7, 1), Wc(9, 0), Wc(9, 1), N(5), N(8)},
       Last(CT::FourWithTwo, {3, 3, 3, 3, 4, 6}), {{CT::SoftBomb, {7, 7, 7, 7}}}},
      {"one wild card fills the four, one is a single", {9, 2}, {N(7, 0), N(7, 1), N(7, 2), Wc(9, 0), Wc(9, 1), N(5)},
       Last(CT::FourWithTwo, {3, 3, 3, 3, 4, 6}), {{CT::SoftBomb, {7, 7, 7, 7}}}},
      {"one wild card, two natural singles", {9, 2}, {N(7, 0), N(7, 1), N(7, 2), Wc(9, 0), N(5), N(8)},
       Last(CT::FourWithTwo, {3, 3, 3, 3, 4, 6}), {{CT::FourWithTwo, {7, 7, 7, 7, 5, 8}}, {CT::SoftBomb, {7, 7, 7, 7}}}},
      {"three wild cards as themselves beside a single", {9, 3}, {Wc(9, 0), Wc(9, 1), Wc(9, 2), N(5)},
       Last(CT::TripleWithSingle, {3, 3, 3, 4}), {{CT::SoftBomb, {5, 5, 5, 5}}}},
      {"a wild card as the single", {9, 3}, {N(8), Wc(9, 0), Wc(9, 1), Wc(9, 2)},
       Last(CT::TripleWithSingle, {3, 3, 3, 4}), {{CT::SoftBomb, {8, 8, 8, 8}}}},
      {"the wild rank's natural card raised first, so two wild cards beside it", {6, 3},
       {N(6, 3), Wc(6, 0), Wc(6, 1), Wc(6, 2), N(3)}, Last(CT::TripleWithSingle, {3, 3, 3, 4}),
       {{CT::TripleWithSingle, {6, 6, 6, 3}}, {CT::SoftBomb, {3, 3, 3, 3}}, {CT::SoftBomb, {6, 6, 6, 6}}}},
      {"a natural card in the triple, a natural single", {9, 3}, {N(8), Wc(9, 0), Wc(9, 1), N(5)},
       Last(CT::TripleWithSingle, {3, 3, 3, 4}),
       {{CT::TripleWithSingle, {5, 5, 5, 8}}, {CT::TripleWithSingle, {8, 8, 8, 5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintTable table;
    // BuildHints gets only the wild rank, never the round's wild card count that the judge in
    // JudgedLegal uses.
    BuildHints(c.last, c.hand, c.wild.wildRank, table);
    std::vector<std::pair<CT, std::vector<int>>> got;
    for (int i = 0; i < table.count; ++i) {
      const Reading& hint = table.rows[static_cast<std::size_t>(i)];
      got.emplace_back(hint.type, test::Ranks(hint));
      // Every hint must be judged legal and the list must also match exactly, so neither a missing
      // nor an extra hint passes.
      EXPECT_TRUE(JudgedLegal(hint, c.hand, c.wild, c.last));
    }
    EXPECT_EQ(got, c.hints);
  }
}

// Over seeded hands and plays of every type: the cards of every hint, wild
// cards included, are a play the server's judge accepts and it beats the
// table.
TEST(BuildHints, EveryHintIsJudgedLegal) {
  // A fixed seed makes the rounds and plays the same on every run.
  test::SplitMix rng(314);
  int checked = 0, withWild = 0;
  for (int round = 0; round < 150; ++round) {
    const test::Round r = test::RandomRound(rng);
    // The first 17 to 20 cards of the shuffled deck form the hand.
    const std::vector<CardValue> hand(r.deck.begin(), r.deck.begin() + 17 + rng.Below(4));
    for (int i = 0; i < 30; ++i) {
      ReadingTable plays;
      // Each reading of each random play becomes a last play, so a play with several readings is
      // tried against each of them.
      ClassifyPlay(CT::None, test::RandomPlay(r, rng, 12), r.wild, plays);
      for (int k = 0; k < plays.count; ++k) {
        const LastPlay last = LastPlayOf(plays.rows[static_cast<std::size_t>(k)]);
        HintTable hints;
        BuildHints(last, hand, r.wild.wildRank, hints);
        for (int h = 0; h < hints.count; ++h) {
          const Reading& hint = hints.rows[static_cast<std::size_t>(h)];
          // ASSERT stops at the first illegal hint, and the message names the type of the table's
          // play.
          ASSERT_TRUE(JudgedLegal(hint, hand, r.wild, last)) << "against type " << Code(last.type);
          const std::vector<CardValue> cards = CardsOfHint(hint, hand);
          withWild += std::any_of(cards.begin(), cards.end(), IsWild) ? 1 : 0;
          ++checked;
        }
      }
    }
  }
  // Lower bounds that make sure the seeded search produced many hints, over 300 of them raising a
  // wild card, rather than passing on few or none.
  EXPECT_GT(checked, 2000);
  EXPECT_GT(withWild, 300);
}

}  // namespace
}  // namespace velmora::cards
