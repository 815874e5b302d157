// Seeded decks and plays for the property checks and the pinned counts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cards/rules.h"
#include "cards/split_mix.h"

namespace velmora::cards::test {

using SplitMix = velmora::cards::SplitMix;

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
