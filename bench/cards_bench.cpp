// The rules engine on fixed seeded inputs: ClassifyPlay over a corpus of
// plays of every type (natural and with wild cards, 1 to 20 cards, legal and
// not), BuildHints over 17-20-card hands against plays of every type.
// Each iteration is one call; the corpus is walked in a fixed cycle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cards/rules.h"
#include "cards/split_mix.h"

namespace {

using namespace velmora::cards;

using Rng = SplitMix;

// One play's cards, together with the wild rank and wild card count they are classified under.
struct Play {
  WildFacts wild;
  std::vector<CardValue> cards;
};

// Ranks of a play of the given type, or empty when the dice gave no room.
std::vector<int> RanksOfType(ComboType type, Rng& rng) {
  std::vector<int> ranks;
  // Appends a run of `length` consecutive ranks, each repeated `group` times, and returns its
  // start and length so that kickers can avoid the run.
  auto chain = [&](int group, int minLength, int maxLength) {
    const int length = rng.Between(minLength, maxLength);
    // The start is drawn so that the run ends at 14 at most: a length of 5 gives a start in 3..10.
    const int start = rng.Between(3, 14 - length + 1);
    for (int r = start; r < start + length; ++r) ranks.insert(ranks.end(), group, r);
    return std::pair(start, length);
  };
  // Appends the lowest `count` ranks from 3 to 17 that lie outside low..high; a count of 2 with
  // low 3 and high 5 gives 6 and 7.
  auto singlesOutside = [&](int count, int low, int high) {
    for (int r = 3; r <= 17 && count > 0; ++r) {
      if (r < low || r > high) {
        ranks.push_back(r);
        --count;
      }
    }
  };
  switch (type) {
    case ComboType::Single: ranks = {rng.Between(3, 17)}; break;
    case ComboType::Pair: ranks.assign(2, rng.Between(3, 15)); break;
    case ComboType::Straight: chain(1, 5, 12); break;
    case ComboType::PairStraight: chain(2, 3, 10); break;
    // One triple, or a run of up to six triples.
    case ComboType::Triple: chain(3, 1, 6); break;
    case ComboType::TripleWithSingle: {
      const auto [start, length] = chain(3, 1, 5);
      // One kicker per triple, none of them inside the run.
      singlesOutside(length, start, start + length - 1);
      break;
    }
    case ComboType::FourWithTwo: {
      const int r = rng.Between(3, 15);
      ranks.assign(4, r);
      // The kickers skip r up to r + 0..5, so with r 7 and a draw of 2 they are 3 and 4.
      singlesOutside(2, r, r + rng.Below(6));
      break;
    }
    case ComboType::SoftBomb:
    case ComboType::HardBomb: ranks.assign(4, rng.Between(3, 15)); break;
    case ComboType::Rocket: ranks = {16, 17}; break;
    // Types without a case yield no ranks; TypedPlay gives TripleWithPair its own ranks.
    default: break;
  }
  return ranks;
}

Play TypedPlay(ComboType type, Rng& rng) {
  Play play;
  // A wild rank of 3..15 and zero to four wild cards.
  play.wild = {static_cast<RankValue>(rng.Between(3, 15)), rng.Below(5)};
  std::vector<int> ranks = RanksOfType(type, rng);
  // TripleWithPair becomes a natural pair plus three wild cards, added without removing any
  // natural card (see the erase guard below), so five cards in all.
  if (type == ComboType::TripleWithPair) {
    const int r = rng.Between(3, 15);
    ranks = {r, r};
  }
  std::vector<CardValue> naturals, wilds;
  int suit = 0;
  // Suits cycle 0..3 over the whole play, so four equal ranks get four suits; ranks 16 and 17
  // always take suit 0.
  for (int r : ranks) naturals.push_back(MakeCard(static_cast<RankValue>(r), static_cast<std::uint8_t>(r >= 16 ? 0 : suit++ % 4)));
  // Replace some natural cards by the round's wild cards.
  int wildWanted = type == ComboType::TripleWithPair ? 3 : std::min(play.wild.wildCardCount, rng.Below(5));
  // HardBomb and Rocket stay all natural, while SoftBomb gets at least one wild card.
  if (type == ComboType::HardBomb || type == ComboType::Rocket) wildWanted = 0;
  if (type == ComboType::SoftBomb) wildWanted = std::max(1, wildWanted);
  for (int i = 0; i < wildWanted; ++i) {
    const CardValue wild = MakeCard(play.wild.wildRank, static_cast<std::uint8_t>(i), true);
    if (type != ComboType::TripleWithPair && !naturals.empty()) {
      // Each wild card takes the place of a randomly chosen natural card, so the card count stays
      // as RanksOfType built it.
      naturals.erase(naturals.begin() + rng.Below(static_cast<int>(naturals.size())));
    }
    wilds.push_back(wild);
  }
  play.cards = naturals;
  // The natural cards come first and the wild cards sit at the end.
  play.cards.insert(play.cards.end(), wilds.begin(), wilds.end());
  return play;
}

// Builds a 54-card deck in which the first wildCardCount suits of the wild rank are wild, then
// shuffles it with a Fisher-Yates pass driven by rng.
std::vector<CardValue> ShuffledDeck(const WildFacts& wild, Rng& rng) {
  std::vector<CardValue> deck;
  for (int r = 3; r <= 15; ++r) {
    for (int s = 0; s < 4; ++s) {
      deck.push_back(MakeCard(static_cast<RankValue>(r), static_cast<std::uint8_t>(s), r == wild.wildRank && s < wild.wildCardCount));
    }
  }
  deck.push_back(MakeCard(16, 0));
  deck.push_back(MakeCard(17, 0));
  for (int i = static_cast<int>(deck.size()) - 1; i > 0; --i) std::swap(deck[i], deck[rng.Below(i + 1)]);
  return deck;
}

// Every type in turn, and every fourth play an arbitrary card set of 1..20.
const std::vector<Play>& ClassifyCorpus() {
  // Built once on first use from a fixed seed, so every run walks the same plays.
  static const std::vector<Play> corpus = [] {
    Rng rng(2026);
    std::vector<Play> plays;
    // The loop makes whole passes over the types, so the corpus can end a little past 4096.
    while (plays.size() < 4096) {
      for (int t = 1; t <= kComboTypeCount; ++t) {
        // Code 9 is left out here; HintCorpus below treats it as four with two pairs.
        if (t == 9) continue;
        Play p = TypedPlay(static_cast<ComboType>(t), rng);
        // Plays with no cards or with more than 20 cards are dropped.
        if (!p.cards.empty() && p.cards.size() <= 20) plays.push_back(std::move(p));
        // This is checked after every type, so a junk play follows whenever the count lands on a
        // multiple of four.
        if (plays.size() % 4 == 0) {
          Play junk;
          junk.wild = {static_cast<RankValue>(rng.Between(3, 15)), rng.Below(5)};
          std::vector<CardValue> deck = ShuffledDeck(junk.wild, rng);
          junk.cards.assign(deck.begin(), deck.begin() + rng.Between(1, 20));
          // Moves the wild cards behind the natural ones, keeping their order, which is the same
          // layout TypedPlay gives.
          std::stable_partition(junk.cards.begin(), junk.cards.end(), [](CardValue v) { return !IsWild(v); });
          plays.push_back(std::move(junk));
        }
      }
    }
    return plays;
  }();
  return corpus;
}

struct HintCase {
  RankValue wildRank;
  std::vector<CardValue> hand;
  LastPlay last;
};

const std::vector<HintCase>& HintCorpus() {
  // Built once from seed 1212; each case pairs a dealt hand with a play to beat, taken from a
  // classified table play.
  static const std::vector<HintCase> corpus = [] {
    Rng rng(1212);
    std::vector<HintCase> cases;
    while (cases.size() < 2048) {
      for (int t = 1; t <= kComboTypeCount; ++t) {
        // Code 9 builds a four-with-two table only to pass the classification gate, and its play
        // to beat is replaced below.
        Play table = TypedPlay(static_cast<ComboType>(t == 9 ? 8 : t), rng);
        ReadingTable readings;
        // Tables with no reading are skipped, so only plays that classify become plays to beat.
        if (table.cards.empty() || ClassifyPlay(ComboType::None, table.cards, table.wild, readings) == 0) continue;
        HintCase c;
        c.wildRank = table.wild.wildRank;
        c.last = LastPlayOf(readings.rows[static_cast<std::size_t>(rng.Below(readings.count))]);
        if (t == 9) {  // no play classifies as four with two pairs; other players' plays may carry it
          const auto four = static_cast<RankValue>(rng.Between(5, 15));
          c.last.type = ComboType::FourWithTwoPairs;
          c.last.count = 8;
          // The four starts at rank 5, so it never shares a rank with the pairs of 3 and 4.
          c.last.ranks = {four, four, four, four, 3, 3, 4, 4};
        }
        const std::vector<CardValue> deck = ShuffledDeck(table.wild, rng);
        // The hand comes from a fresh deck under the same wild facts and holds 17 to 20 cards.
        c.hand.assign(deck.begin(), deck.begin() + rng.Between(17, 20));
        cases.push_back(std::move(c));
      }
    }
    return cases;
  }();
  return corpus;
}

void BM_ClassifyPlay(benchmark::State& state) {
  const std::vector<Play>& corpus = ClassifyCorpus();
  // One table is reused by every call, so its setup stays outside the timing.
  ReadingTable table;
  std::size_t i = 0;
  for (auto _ : state) {
    const Play& p = corpus[i];
    benchmark::DoNotOptimize(ClassifyPlay(ComboType::None, p.cards, p.wild, table));
    benchmark::DoNotOptimize(table);
    // Wraps back to the start without a modulo.
    i = i + 1 == corpus.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyPlay);

// The table's play as the wanted type, as a follower's client asks.
void BM_ClassifyPlayWanted(benchmark::State& state) {
  const std::vector<Play>& corpus = ClassifyCorpus();
  std::vector<ComboType> wanted;
  // The wanted types cycle through 1..8 by position and are fixed before the timed loop.
  for (std::size_t k = 0; k < corpus.size(); ++k) wanted.push_back(static_cast<ComboType>(1 + k % 8));
  ReadingTable table;
  std::size_t i = 0;
  for (auto _ : state) {
    const Play& p = corpus[i];
    benchmark::DoNotOptimize(ClassifyPlay(wanted[i], p.cards, p.wild, table));
    benchmark::DoNotOptimize(table);
    i = i + 1 == corpus.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClassifyPlayWanted);

void BM_CanBeat(benchmark::State& state) {
  const std::vector<HintCase>& corpus = HintCorpus();
  std::size_t i = 0;
  for (auto _ : state) {
    const LastPlay& a = corpus[i].last;
    // Pairs case i with case (7i + 3) mod size, for example 0 with 3 and 1 with 10, so the
    // compared plays vary yet repeat identically on each run.
    const LastPlay& b = corpus[(i * 7 + 3) % corpus.size()].last;
    benchmark::DoNotOptimize(CanBeat(std::span(a.ranks.data(), static_cast<std::size_t>(a.count)), a.type,
                                     std::span(b.ranks.data(), static_cast<std::size_t>(b.count)), b.type));
    i = i + 1 == corpus.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CanBeat);

void BM_BuildHints(benchmark::State& state) {
  const std::vector<HintCase>& corpus = HintCorpus();
  // One hint table is reused across every call.
  HintTable table;
  std::size_t i = 0;
  for (auto _ : state) {
    const HintCase& c = corpus[i];
    BuildHints(c.last, c.hand, c.wildRank, table);
    benchmark::DoNotOptimize(table);
    i = i + 1 == corpus.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildHints);

}  // namespace
