// Shuffling and dealing. The generator and the shuffle are written out here
// (not left to the standard library) so a seed gives the same deal on every
// platform and compiler.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cards/card.h"

namespace velmora::server {

using cards::CardValue;

// xoshiro256** seeded through splitmix64.
class Random {
 public:
  explicit Random(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in 0..bound-1 (bound >= 1), without modulo bias.
  std::uint32_t below(std::uint32_t bound);

 private:
  std::array<std::uint64_t, 4> s_{};
};

// Card k of the 54-card deck: ids 0..51 are rank 3 + k/4 of suit k%4; 52 the
// small joker, 53 the big joker. No wild mark.
CardValue deckCard(int cardId);

struct Deal {
  std::array<std::array<CardValue, 17>, 3> hands{};
  std::array<CardValue, 3> bottom{};
  int wildRank = 0;                  // 3..15, 0 in a round without wild cards
  CardValue wildRankValue = 0;       // a card of the wild rank, as the deal packet carries it
  std::vector<CardValue> wildCards;  // as dealt, with their wild mark
};

// Shuffles the 54 cards, draws the wild rank from 3..15 and marks
// `wildCardCount` (0..4) cards of it wild, then deals 17 cards to each seat
// and keeps 3 as the bottom cards.
Deal dealRound(Random& random, int wildCardCount);

}  // namespace velmora::server
