// The server's settlement rules, stated once:
//
// Each farmer f has a multiplier M_f = 2^k, k counting:
//   each soft bomb                                  +1  (x2)
//   each hard bomb and the rocket, round with wild  +2  (x4)
//                                 round without     +1  (x2)
//   spring: the landlord wins, no farmer played      +1  (x2)
//   anti-spring: the farmers win, the landlord
//                played only its first hand          +1  (x2)
//   blind grab: the landlord took the role
//               without looking at its cards         +1  (x2)
//   the doubling calls between f and the landlord:
//     f called dao                                   +1  (x2)
//     ... and the landlord answered with la          +1  (x2)
//     f called wo                                    +1  (x2)
//     ... and the landlord answered with lei         +1  (x2)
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

// What the calling of a blind-grab round added to the stakes. `calls` counts
// per seat the doubling calls made, which is also the code the settlement
// packet carries for that seat: a farmer 0, 1 (dao) or 2 (dao, then wo); the
// landlord 0, 1 (la) or 2 (la, then lei).
struct DoublingCalls {
  bool blindGrab = false;
  std::array<std::uint8_t, 3> calls{};
};

struct RoundFacts {
  int landlord = 0;                       // seat 0..2
  bool landlordWon = false;
  bool roundHasWildCards = false;
  int softBombs = 0;
  int hardBombs = 0;                      // rockets included
  bool spring = false;
  bool antiSpring = false;
  DoublingCalls doubling;
  std::int64_t baseScore = 1;
  std::array<std::int64_t, 3> coins{};    // what each seat holds before settling
};

struct SettlementAmounts {
  std::array<std::int64_t, 3> roundTotal{};
  std::array<std::int64_t, 3> finalAmount{};
  // k of each farmer's multiplier 2^k; 0 for the landlord's seat.
  std::array<int, 3> multiplierExponent{};
  // The winners' tax: the final amounts add up to minus this.
  std::int64_t tax = 0;
};

inline constexpr int kTaxPercent = 3;

// The doubling calls' share of farmer f's k: its own calls, and each of the
// landlord's answers to a call f made.
int doublingExponent(const DoublingCalls& doubling, int landlord, int farmer);

SettlementAmounts settleRound(const RoundFacts& facts);

}  // namespace velmora::server
