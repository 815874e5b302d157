// The move generator on fixed seeded hands: every legal lead, and the answers
// to a single 9, a pair of 9s, 9 9 9 + 3 and the straight 5..9. Arguments:
// hand size (17 or 20), wild cards (0: none in the round; 1: a round with one
// to four wild cards, so a hand holds zero to four of them) and, for answers,
// the type code of the play to beat. Each iteration is one hand; the corpus
// of 2,000 hands is walked in a fixed cycle. "moves" is the average count.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "cards/rules.h"
#include "cards/split_mix.h"

namespace {

using namespace velmora::cards;

struct Hand {
  WildFacts wild;
  std::vector<CardValue> cards;
};

std::vector<Hand> SeededHands(int size, bool withWild) {
  SplitMix rng(withWild ? 7070 : 1717);
  std::vector<Hand> hands;
  for (int i = 0; i < 2000; ++i) {
    Hand h;
    h.wild = withWild ? WildFacts{static_cast<RankValue>(rng.Between(3, 15)), rng.Between(1, 4)} : WildFacts{0, 0};
    std::vector<CardValue> deck;
    for (int r = 3; r <= 15; ++r) {
      for (int s = 0; s < 4; ++s) {
        const bool wild = r == h.wild.wildRank && s < h.wild.wildCardCount;
        deck.push_back(MakeCard(static_cast<RankValue>(r), static_cast<std::uint8_t>(s), wild,
                                static_cast<std::uint8_t>(deck.size())));
      }
    }
    deck.push_back(MakeCard(kSmallJoker, 0, false, 52));
    deck.push_back(MakeCard(kBigJoker, 0, false, 53));
    for (int k = static_cast<int>(deck.size()) - 1; k > 0; --k) std::swap(deck[k], deck[rng.Below(k + 1)]);
    h.cards.assign(deck.begin(), deck.begin() + size);
    hands.push_back(std::move(h));
  }
  return hands;
}

const std::vector<Hand>& Corpus(int size, bool withWild) {
  static const std::array<std::vector<Hand>, 4> corpora = {SeededHands(17, false), SeededHands(17, true),
                                                           SeededHands(20, false), SeededHands(20, true)};
  return corpora[(size == 20 ? 2 : 0) + (withWild ? 1 : 0)];
}

LastPlay PlayToBeat(int code) {
  LastPlay last;
  last.type = static_cast<ComboType>(code);
  std::vector<RankValue> ranks;
  switch (last.type) {
    case ComboType::Single: ranks = {9}; break;
    case ComboType::Pair: ranks = {9, 9}; break;
    case ComboType::TripleWithSingle: ranks = {9, 9, 9, 3}; break;
    case ComboType::Straight: ranks = {5, 6, 7, 8, 9}; break;
    default: break;
  }
  last.count = static_cast<int>(ranks.size());
  std::copy(ranks.begin(), ranks.end(), last.ranks.begin());
  return last;
}

void RunMoves(benchmark::State& state, const LastPlay& last) {
  const std::vector<Hand>& hands = Corpus(static_cast<int>(state.range(0)), state.range(1) != 0);
  static std::array<Move, kMaxMoves> moves;
  std::size_t i = 0;
  std::int64_t total = 0;
  for (auto _ : state) {
    const Hand& h = hands[i];
    const int n = GenerateMoves(h.cards, h.wild, last, moves);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
    total += n;
    i = i + 1 == hands.size() ? 0 : i + 1;
  }
  state.counters["moves"] = static_cast<double>(total) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
}

void BM_MovesLead(benchmark::State& state) { RunMoves(state, LastPlay{}); }
BENCHMARK(BM_MovesLead)->ArgNames({"cards", "wild"})->ArgsProduct({{17, 20}, {0, 1}});

void BM_MovesAnswer(benchmark::State& state) { RunMoves(state, PlayToBeat(static_cast<int>(state.range(2)))); }
BENCHMARK(BM_MovesAnswer)->ArgNames({"cards", "wild", "type"})->ArgsProduct({{17, 20}, {0, 1}, {1, 2, 6, 3}});

}  // namespace
