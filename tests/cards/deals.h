// Seeded decks and plays for the property checks and the pinned counts.
// A self-contained generator so the sequences never depend on the standard
// library's distributions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cards/rules.h"

namespace velmora::cards::test {

class SplitMix {
 public:
  explicit SplitMix(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// The 54 cards; those of rank `wildRank` (the first `wildCount` of them) wild.
inline std::vector<CardValue> Deck(int wildRank, int wildCount) {
  std::vector<CardValue> deck;
  std::uint8_t id = 1;
  for (int r = 3; r <= 15; ++r) {
    for (int s = 0; s < 4; ++s) {
      const bool wild = r == wildRank && s < wildCount;
      deck.push_back(MakeCard(static_cast<RankValue>(r), static_cast<std::uint8_t>(s), wild, id++));
    }
  }
  deck.push_back(MakeCard(16, 0, false, id++));
  deck.push_back(MakeCard(17, 0, false, id++));
  return deck;
}

inline void Shuffle(std::vector<CardValue>& cards, SplitMix& rng) {
  for (int i = static_cast<int>(cards.size()) - 1; i > 0; --i) std::swap(cards[i], cards[rng.Below(i + 1)]);
}

// Natural cards first, then wild cards, as the client collects a play.
inline void NaturalsFirst(std::vector<CardValue>& cards) {
  std::stable_partition(cards.begin(), cards.end(), [](CardValue v) { return !IsWild(v); });
}

struct Round {
  WildFacts wild;
  std::vector<CardValue> deck;
};

inline Round RandomRound(SplitMix& rng) {
  Round round;
  round.wild.wildRank = static_cast<RankValue>(3 + rng.Below(13));
  round.wild.wildCardCount = rng.Below(5);
  round.deck = Deck(round.wild.wildRank, round.wild.wildCardCount);
  Shuffle(round.deck, rng);
  return round;
}

// A play of 1..maxCards cards drawn from a narrow band of ranks plus the wild
// cards, so that legal shapes come up often.
inline std::vector<CardValue> RandomPlay(const Round& round, SplitMix& rng, int maxCards) {
  const int low = 3 + rng.Below(15);
  const int span = rng.Below(8);
  std::vector<CardValue> pool;
  for (CardValue v : round.deck) {
    if (IsWild(v) || (RankOf(v) >= low && RankOf(v) <= low + span)) pool.push_back(v);
  }
  std::vector<CardValue> play;
  const int n = std::min<int>(1 + rng.Below(maxCards), static_cast<int>(pool.size()));
  for (int i = 0; i < n; ++i) {
    const int k = rng.Below(static_cast<int>(pool.size()));
    play.push_back(pool[k]);
    pool.erase(pool.begin() + k);
  }
  NaturalsFirst(play);
  return play;
}

}  // namespace velmora::cards::test
