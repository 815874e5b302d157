/*
 * Computes each seat's round total and final coin amount from a round's facts. First every
 * farmer's multiplier exponent is built from the shared events and the doubling calls. Then the
 * totals are capped by the losers' coins, and the winners' gains are scaled down and taxed.
 */
#include "server/table/settlement_rules.h"

#include <algorithm>

namespace velmora::server {

int doublingExponent(const DoublingCalls& d, int landlord, int farmer) {
  // A farmer makes at most two calls, and only landlord answers to those calls count. Farmer 2 and
  // landlord 1 gives 2 + 1 = 3; farmer 1 and landlord 2 gives 1 + 1 = 2.
  const int own = std::min<int>(d.calls[farmer], 2);
  const int answered = std::min<int>(own, d.calls[landlord]);
  return own + answered;
}

SettlementAmounts settleRound(const RoundFacts& f) {
  SettlementAmounts out;
  const int common = f.softBombs + f.hardBombs * (f.roundHasWildCards ? 2 : 1) + (f.spring ? 1 : 0) +
                     (f.antiSpring ? 1 : 0) + (f.doubling.blindGrab ? 1 : 0);
  // A base of at most 10^6 (below 2^20) shifted by at most 40 stays below 2^60, so even the sum of
  // both farmers fits in int64.
  const std::int64_t base = std::clamp<std::int64_t>(f.baseScore, 0, 1'000'000);

  std::int64_t farmersSum = 0;
  for (int seat = 0; seat < 3; ++seat) {
    if (seat == f.landlord) continue;
    // Even a table with every bomb played stays far below this; the bound only
    // keeps a pathological input from overflowing.
    const int k = std::clamp(common + doublingExponent(f.doubling, f.landlord, seat), 0, 40);
    out.multiplierExponent[seat] = k;
    const std::int64_t perFarmer = base << k;
    out.roundTotal[seat] = f.landlordWon ? -perFarmer : perFarmer;
    farmersSum += out.roundTotal[seat];
  }
  out.roundTotal[f.landlord] = -farmersSum;

  std::int64_t won = 0, paid = 0;
  for (int seat = 0; seat < 3; ++seat) {
    std::int64_t total = out.roundTotal[seat];
    if (total > 0) {
      won += total;
    } else if (total < 0) {
      // A seat with negative coins pays nothing.
      std::int64_t loss = std::min(-total, std::max<std::int64_t>(0, f.coins[seat]));
      out.finalAmount[seat] = -loss;
      paid += loss;
    }
  }
  for (int seat = 0; seat < 3; ++seat) {
    std::int64_t total = out.roundTotal[seat];
    if (total <= 0) continue;
    // The product is computed in 128 bits so that total * paid cannot overflow. For example,
    // farmers at -40 and -40 with 30 and 100 coins pay 70 against a landlord's 80; the gain is 80
    // * 70 / 80 = 70, the tax 2 (2.1 rounded down), and the final amount 68.
    std::int64_t gain = paid >= won ? total : static_cast<std::int64_t>(static_cast<__int128>(total) * paid / won);
    out.finalAmount[seat] = gain - gain * kTaxPercent / 100;
    out.tax += gain * kTaxPercent / 100;
  }
  return out;
}

}  // namespace velmora::server
