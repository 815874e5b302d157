// The server's settlement rules, stated once:
//
// Each farmer f has a multiplier M_f = 2^k, k counting:
//   each soft bomb                                  +1  (x2)
//   each hard bomb and the rocket, round with wild  +2  (x4)
//                                 round without     +1  (x2)
//   spring: the landlord wins, no farmer played      +1  (x2)
//   anti-spring: the farmers win, the landlord
//                played only its first hand          +1  (x2)
// Round totals: farmer f gets +base * M_f when the farmers win, -base * M_f
// when the landlord wins; the landlord gets the opposite of the farmers' sum,
// so the totals add up to zero.
// Final amounts: a loser loses at most the coins it holds (the cap); when the
// losers pay less than the winners' totals, each winner's gain shrinks in
// proportion (rounded down). A winner then pays 3% tax on its gain, rounded
// down.
#pragma once

#include <array>
#include <cstdint>

namespace velmora::server {

struct RoundFacts {
  int landlord = 0;                       // seat 0..2
  bool landlordWon = false;
  bool roundHasWildCards = false;
  int softBombs = 0;
  int hardBombs = 0;                      // rockets included
  bool spring = false;
  bool antiSpring = false;
  std::int64_t baseScore = 1;
  std::array<std::int64_t, 3> coins{};    // what each seat holds before settling
};

struct SettlementAmounts {
  std::array<std::int64_t, 3> roundTotal{};
  std::array<std::int64_t, 3> finalAmount{};
  int multiplierExponent = 0;
};

inline constexpr int kTaxPercent = 3;

SettlementAmounts settleRound(const RoundFacts& facts);

}  // namespace velmora::server
