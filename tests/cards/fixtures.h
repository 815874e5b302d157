// Shorthand for writing plays in tests: N(7) a natural 7, Wc(9) a wild card
// printed as a 9. Suits rotate so equal ranks stay distinct cards.
#pragma once

#include <string>
#include <vector>

#include "cards/rules.h"

namespace velmora::cards::test {

inline CardValue N(int rank, int suit = 0) {
  return MakeCard(static_cast<RankValue>(rank), static_cast<std::uint8_t>(rank >= 16 ? 0 : suit));
}
inline CardValue Wc(int rank, int suit = 3) { return MakeCard(static_cast<RankValue>(rank), static_cast<std::uint8_t>(suit), true); }

inline std::vector<int> Ranks(const Reading& r) {
  return {r.positionRanks.begin(), r.positionRanks.begin() + r.cardCount};
}
inline std::vector<int> WildRanks(const Reading& r, int count) {
  return {r.wildRanks.begin(), r.wildRanks.begin() + count};
}

inline std::vector<CardValue> Naturals(std::initializer_list<int> ranks) {
  std::vector<CardValue> cards;
  int suit = 0;
  for (int r : ranks) cards.push_back(N(r, suit++ % 4));
  return cards;
}

}  // namespace velmora::cards::test
