// Small deterministic random numbers for the bots: a 64-bit mixer and a
// generator over it, seeded from the table's seed and the situation so that
// a seed replays every decision.
#pragma once

#include <cstdint>
#include <span>

#include "cards/rules.h"

namespace velmora::bots {

constexpr std::uint64_t Mix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

class BotRandom {
 public:
  explicit BotRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() { return Mix64(state_++ * 0x2545F4914F6CDD1Dull); }
  // 0 .. n-1 (n >= 1).
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// The seed of one decision: the table's seed folded with the hand, the play
// to beat and how many cards have been played.
inline std::uint64_t DecisionSeed(std::uint64_t seed, std::span<const cards::CardValue> hand,
                                  const cards::LastPlay& last, std::size_t played) {
  std::uint64_t h = Mix64(seed ^ 0x5EEDull);
  for (cards::CardValue c : hand) h = Mix64(h ^ static_cast<std::uint32_t>(cards::WithoutStoodFor(c)));
  h = Mix64(h ^ (static_cast<std::uint64_t>(cards::Code(last.type)) << 8) ^ static_cast<std::uint64_t>(last.count));
  for (int i = 0; i < last.count && i < cards::kMaxPlayCards; ++i) h = Mix64(h ^ last.ranks[static_cast<std::size_t>(i)]);
  return Mix64(h ^ played);
}

}  // namespace velmora::bots
