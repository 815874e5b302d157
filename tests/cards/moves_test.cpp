#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deals.h"
#include "fixtures.h"

namespace velmora::cards {
namespace {

using CT = ComboType;
using test::SplitMix;

// One play as the property compares it: the natural cards by rank, the number
// of wild cards, and the reading exactly as the engine writes it.
std::string PlayKey(const RankCounts& used, const Reading& r) {
  std::string key;
  for (int rank = 3; rank <= 17; ++rank) key += static_cast<char>('0' + used[static_cast<std::size_t>(rank)]);
  key += '/' + std::to_string(used[0]) + " t" + std::to_string(Code(r.type)) + " p";
  for (int p = 0; p < r.cardCount; ++p) key += std::to_string(r.positionRanks[static_cast<std::size_t>(p)]) + ",";
  key += " w";
  for (int p = 0; p < r.wildCount; ++p) key += std::to_string(r.wildRanks[static_cast<std::size_t>(p)]) + ",";
  return key;
}

RankCounts UsedBy(const Move& m) {
  RankCounts used{};
  for (int r = 3; r <= 17; ++r) used[static_cast<std::size_t>(r)] = m.NaturalsOf(r);
  used[0] = m.wildCount;
  return used;
}

struct Legal {
  std::string key;
  Reading reading;
};

// Every legal play of the hand by brute force: each sub-multiset of its
// ranks, read by ClassifyPlay for every wanted type as the server judges a
// claim, and once more as the client reads a free lead.
std::vector<Legal> LegalPlaysByClassify(const std::vector<CardValue>& hand, const WildFacts& wild) {
  const RankCounts held = RankCountsOf(hand);
  RankValue wildPrint = 0;
  for (CardValue v : hand) {
    if (IsWild(v)) wildPrint = RankOf(v);
  }
  std::vector<Legal> legal;
  RankCounts used{};
  std::vector<CardValue> cards;
  ReadingTable table;
  for (;;) {
    // The next sub-multiset, counting like an odometer over index 0, 3..17.
    int i = 0;
    while (i < 18) {
      if (i == 1 || i == 2) {
        ++i;
        continue;
      }
      if (used[static_cast<std::size_t>(i)] < held[static_cast<std::size_t>(i)]) {
        ++used[static_cast<std::size_t>(i)];
        break;
      }
      used[static_cast<std::size_t>(i)] = 0;
      ++i;
    }
    if (i == 18) break;
    cards.clear();
    for (int r = 3; r <= 17; ++r) {
      for (int k = 0; k < used[static_cast<std::size_t>(r)]; ++k) cards.push_back(test::N(r, k));
    }
    for (int k = 0; k < used[0]; ++k) cards.push_back(test::Wc(wildPrint, k));
    if (cards.size() > 20) continue;

    std::vector<std::string> claimed, led;
    for (int t = 1; t <= kComboTypeCount; ++t) {
      // The judge takes a claim only when the type is in the mask (a table
      // that overflowed reports none).
      if (!HasType(ClassifyPlay(static_cast<CT>(t), cards, wild, table), static_cast<CT>(t))) continue;
      for (int k = 0; k < table.count; ++k) {
        const Reading& r = table.rows[static_cast<std::size_t>(k)];
        if (Code(r.type) != t) continue;
        claimed.push_back(PlayKey(used, r));
        legal.push_back({claimed.back(), r});
      }
    }
    const TypeMask mask = ClassifyPlay(CT::None, cards, wild, table);
    for (int k = 0; k < table.count && mask != 0; ++k) led.push_back(PlayKey(used, table.rows[static_cast<std::size_t>(k)]));
    std::sort(claimed.begin(), claimed.end());
    std::sort(led.begin(), led.end());
    EXPECT_EQ(claimed, led) << "free lead and claims disagree";
  }
  return legal;
}

std::vector<std::string> GeneratedKeys(const std::vector<CardValue>& hand, const WildFacts& wild, const LastPlay& last) {
  static std::array<Move, kMaxMoves> moves;
  const int n = GenerateMoves(hand, wild, last, moves);
  EXPECT_LE(n, kMaxMoves);
  std::vector<std::string> keys;
  for (int i = 0; i < std::min(n, kMaxMoves); ++i) {
    const Move& m = moves[static_cast<std::size_t>(i)];
    keys.push_back(PlayKey(UsedBy(m), ReadingOf(m)));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// A seeded hand holding `wilds` of the round's wild cards (as many as the
// round has, at most) and random other cards.
std::vector<CardValue> SeededHand(SplitMix& rng, const WildFacts& wild, int size, int wilds = 0) {
  std::vector<CardValue> deck = test::Deck(wild.wildRank, wild.wildCardCount);
  test::Shuffle(deck, rng);
  std::stable_partition(deck.begin(), deck.end(), [&wilds](CardValue v) { return IsWild(v) && wilds-- > 0; });
  return {deck.begin(), deck.begin() + size};
}

// The generator lists exactly the plays the judge accepts: every legal lead,
// and against plays of every type exactly the leads that beat them.
TEST(GenerateMoves, AgreesWithClassifyOverEverySubMultiset) {
  SplitMix rng(1414);
  std::size_t plays = 0;
  int handsWithWildPairs = 0;
  for (int deal = 0; deal < 50; ++deal) {
    WildFacts wild{static_cast<RankValue>(3 + rng.Below(13)), deal % 2 == 0 ? 0 : 1 + rng.Below(4)};
    std::vector<CardValue> hand = SeededHand(rng, wild, deal % 6 == 5 ? 20 : 17, rng.Below(5));
    if (deal >= 48) {
      // Dense hands: four ranks in full and the four wild cards, where
      // chains, attachments and wild readings pile up.
      wild.wildCardCount = 4;
      hand.clear();
      const int low = 3 + rng.Below(9);
      for (int r = low; r < low + 4; ++r) {
        for (int suit = 0; suit < 4; ++suit) hand.push_back(test::N(r == wild.wildRank ? r + 4 : r, suit));
      }
      for (int suit = 0; suit < 4; ++suit) hand.push_back(test::Wc(wild.wildRank, suit));
    }
    SCOPED_TRACE("deal " + std::to_string(deal));
    const std::vector<Legal> legal = LegalPlaysByClassify(hand, wild);
    plays += legal.size();
    handsWithWildPairs += RankCountsOf(hand)[0] >= 2 ? 1 : 0;
    std::vector<std::string> expected;
    for (const Legal& l : legal) expected.push_back(l.key);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(GeneratedKeys(hand, wild, LastPlay{}), expected);

    // Answers: the plays of a second seeded hand, every type, as the table.
    const std::vector<CardValue> other = SeededHand(rng, wild, 17);
    std::array<Move, kMaxMoves> lasts;
    const int lastCount = std::min(GenerateMoves(other, wild, LastPlay{}, lasts), kMaxMoves);
    for (int i = 0; i < lastCount; i += 1 + lastCount / 40) {
      const LastPlay last = LastPlayOf(ReadingOf(lasts[static_cast<std::size_t>(i)]));
      std::vector<std::string> beating;
      for (const Legal& l : legal) {
        if (MayPlayOver(l.reading, last)) beating.push_back(l.key);
      }
      std::sort(beating.begin(), beating.end());
      ASSERT_EQ(GeneratedKeys(hand, wild, last), beating) << "answering type " << Code(last.type);
    }
  }
  // The seeds do reach hands rich in plays and in wild cards.
  EXPECT_GT(plays, 15000u);
  EXPECT_GE(handsWithWildPairs, 12);
}

// Each move's cards, picked from the hand, are a play the server's judge
// accepts as that reading over the table.
TEST(GenerateMoves, CardsOfEveryMoveAreJudgedLegal) {
  SplitMix rng(99);
  std::array<Move, kMaxMoves> moves;
  std::array<Move, kMaxMoves> lasts;
  for (int deal = 0; deal < 40; ++deal) {
    WildFacts wild{static_cast<RankValue>(3 + rng.Below(13)), rng.Below(5)};
    const std::vector<CardValue> hand = SeededHand(rng, wild, 17 + rng.Below(4), rng.Below(5));
    const std::vector<CardValue> other = SeededHand(rng, wild, 17);
    const int lastCount = std::min(GenerateMoves(other, wild, LastPlay{}, lasts), kMaxMoves);
    for (int j = -1; j < lastCount; j += 1 + lastCount / 8) {
      const LastPlay last = j < 0 ? LastPlay{} : LastPlayOf(ReadingOf(lasts[static_cast<std::size_t>(j)]));
      const int n = std::min(GenerateMoves(hand, wild, last, moves), kMaxMoves);
      // HasMove stops at the first of the same moves; over every card not in
      // the hand (more than 20) it agrees with a full count too.
      Move first;
      ASSERT_EQ(HasMove(RankCountsOf(hand), wild, last, &first), n > 0);
      if (n > 0) EXPECT_EQ(first, moves[0]);
      RankCounts rest{};
      for (CardValue v : test::Deck(wild.wildRank, wild.wildCardCount)) ++rest[IsWild(v) ? 0 : RankOf(v)];
      for (CardValue v : hand) --rest[IsWild(v) ? 0 : RankOf(v)];
      EXPECT_EQ(HasMove(rest, wild, last), GenerateMoves(rest, wild, last, {}) > 0);
      for (int i = 0; i < n; ++i) {
        const Move& m = moves[static_cast<std::size_t>(i)];
        std::array<CardValue, kMaxPlayCards> cards{};
        const int k = CardsOfMove(m, hand, cards);
        ASSERT_EQ(k, m.cardCount);
        int wilds = 0;
        for (int c = 0; c < k; ++c) wilds += IsWild(cards[static_cast<std::size_t>(c)]) ? 1 : 0;
        EXPECT_EQ(wilds, m.wildCount);
        ReadingTable table;
        const int row = MatchPlay(m.type, std::span(cards.data(), static_cast<std::size_t>(k)), wild, table);
        ASSERT_GE(row, 0) << "type " << Code(m.type);
        EXPECT_TRUE(MayPlayOver(table.rows[static_cast<std::size_t>(row)], last));
      }
    }
  }
}

TEST(GenerateMoves, HandsOutsideTheLimitsHaveNoMoves) {
  std::array<Move, 16> moves;
  std::vector<CardValue> tooMany(21, test::N(5));
  EXPECT_EQ(GenerateMoves(tooMany, WildFacts{7, 4}, LastPlay{}, moves), 0);
  std::vector<CardValue> fiveWild = {test::Wc(7, 0), test::Wc(7, 1), test::Wc(7, 2), test::Wc(7, 3), test::Wc(7, 0)};
  EXPECT_EQ(GenerateMoves(fiveWild, WildFacts{7, 4}, LastPlay{}, moves), 0);
  RankCounts negative{};
  negative[5] = -1;
  EXPECT_EQ(GenerateMoves(negative, WildFacts{7, 4}, LastPlay{}, moves), 0);
  // A buffer too small is filled and the full count still returned.
  const std::vector<CardValue> spread = test::Naturals({3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  std::array<Move, 4> few;
  EXPECT_GT(GenerateMoves(spread, WildFacts{7, 0}, LastPlay{}, few), 4);
}

// A perft-like count: every lead of a seeded hand and, for each, every
// answer of the next hand. Any change to the moves moves these numbers.
TEST(GenerateMoves, PinnedCountsOverSeededDeals) {
  SplitMix rng(2026);
  std::uint64_t leads = 0, answers = 0, signature = 1469598103934665603ull;
  auto mix = [&signature](std::uint64_t x) { signature = (signature ^ x) * 1099511628211ull; };
  std::array<Move, kMaxMoves> moves;
  std::array<Move, kMaxMoves> replies;
  for (int deal = 0; deal < 60; ++deal) {
    const WildFacts wild{static_cast<RankValue>(3 + rng.Below(13)), deal % 3 == 0 ? 0 : rng.Below(5)};
    std::vector<CardValue> deck = test::Deck(wild.wildRank, wild.wildCardCount);
    test::Shuffle(deck, rng);
    const std::vector<CardValue> first(deck.begin(), deck.begin() + 20);
    const std::vector<CardValue> second(deck.begin() + 20, deck.begin() + 37);
    const int n = GenerateMoves(first, wild, LastPlay{}, moves);
    leads += static_cast<std::uint64_t>(n);
    for (int i = 0; i < std::min(n, kMaxMoves); ++i) {
      const Reading r = ReadingOf(moves[static_cast<std::size_t>(i)]);
      mix(Code(r.type));
      for (int p = 0; p < r.cardCount; ++p) mix(r.positionRanks[static_cast<std::size_t>(p)]);
      const int k = GenerateMoves(second, wild, LastPlayOf(r), replies);
      answers += static_cast<std::uint64_t>(k);
      mix(static_cast<std::uint64_t>(k));
    }
  }
  EXPECT_EQ(leads, 13883u);
  EXPECT_EQ(answers, 93396u);
  EXPECT_EQ(signature, 17903676821180630145ull);
}

}  // namespace
}  // namespace velmora::cards
