/*
 * Implements the seeded generator and the deal. A Random's draws are used in a fixed order (the
 * wild rank, the wild suits, then the 54-card shuffle), so the same seed and wild-card count give
 * the same hands.
 */
#include "server/table/deal.h"

#include <algorithm>

namespace velmora::server {
namespace {

std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
  // Each state word takes the next splitmix output, which advances the seed copy in place.
  for (auto& word : s_) word = splitmix(seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

std::uint32_t Random::below(std::uint32_t bound) {
  // This also keeps a bound of 0 out of the modulo.
  if (bound <= 1) return 0;
  // limit is the largest multiple of bound. Draws at or above it are drawn again, so every
  // remainder is equally likely.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t x;
  do x = next();
  while (x >= limit);
  return static_cast<std::uint32_t>(x % bound);
}

CardValue deckCard(int cardId) {
  if (cardId == 52) return cards::MakeCard(cards::kSmallJoker, 0, false, 52);
  if (cardId == 53) return cards::MakeCard(cards::kBigJoker, 0, false, 53);
  return cards::MakeCard(static_cast<cards::RankValue>(3 + cardId / 4), static_cast<std::uint8_t>(cardId % 4), false,
                         static_cast<std::uint8_t>(cardId));
}

Deal dealRound(Random& random, int wildCardCount) {
  std::array<CardValue, 54> deck{};
  for (int id = 0; id < 54; ++id) deck[id] = deckCard(id);

  Deal deal;
  wildCardCount = std::clamp(wildCardCount, 0, 4);
  if (wildCardCount > 0) {
    deal.wildRank = 3 + static_cast<int>(random.below(13));
    // Which suits of the wild rank are wild: a random choice of that many.
    std::array<int, 4> suits{0, 1, 2, 3};
    // A Fisher-Yates shuffle of the four suits; the first wildCardCount entries become the wild
    // ones.
    for (int i = 3; i > 0; --i) std::swap(suits[i], suits[random.below(i + 1)]);
    for (int k = 0; k < wildCardCount; ++k) {
      // Example: wild rank 7 and suit 2 give id 16 + 2 = 18, the same card deckCard(18) builds.
      int id = (deal.wildRank - 3) * 4 + suits[k];
      deck[id] = cards::MakeCard(static_cast<cards::RankValue>(deal.wildRank), static_cast<std::uint8_t>(suits[k]), true,
                                 static_cast<std::uint8_t>(id));
      deal.wildCards.push_back(deck[id]);
    }
    std::sort(deal.wildCards.begin(), deal.wildCards.end(),
              [](CardValue a, CardValue b) { return cards::CardIdOf(a) < cards::CardIdOf(b); });
    // The deal carries a card of the wild rank, without its identity.
    deal.wildRankValue = deal.wildCards.front() & 0x0000FFFF;
  }

  // Fisher-Yates: position i swaps with a uniform index in 0..i.
  for (int i = 53; i > 0; --i) std::swap(deck[i], deck[random.below(static_cast<std::uint32_t>(i + 1))]);
  // Seat s gets deck positions 17s..17s+16, and positions 51..53 become the bottom cards.
  for (int seat = 0; seat < 3; ++seat)
    for (int k = 0; k < 17; ++k) deal.hands[seat][k] = deck[seat * 17 + k];
  for (int g = 0; g < 3; ++g) deal.bottom[g] = deck[51 + g];
  return deal;
}

}  // namespace velmora::server
