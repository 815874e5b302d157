// Duplicate matches: every seeded deal is played six times, each seat's hand
// taking the landlord role once with policy A in it against B's farmers and
// once the other way round, so the luck of the cards cancels out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::arena {

enum class Policy { Greedy, Ours };

Policy PolicyNamed(const std::string& name, bool& ok);
const char* NameOf(Policy p);

struct MatchOptions {
  int deals = 1000;
  std::uint64_t seed = 1;
  int wildCards = 4;  // 0..4 wild cards in every round
  Policy a = Policy::Ours;
  Policy b = Policy::Greedy;
};

struct MatchResult {
  int deals = 0;
  int aLandlordGames = 0, aLandlordWins = 0;  // A as landlord against B's farmers
  int bLandlordGames = 0, bLandlordWins = 0;  // B as landlord against A's farmers
  std::vector<double> aPointsPerDeal;         // A's seats' points over a deal's six games
  std::vector<double> decisionMicros;         // every decision of policy "ours": processor time, microseconds
  double longestWallMicros = 0;               // the longest of them by the wall clock
  double slowestMicros = 0;                   // the slowest decision's processor time
  std::string slowest;                        // and its situation, as text
  int refused = 0;                            // plays the judge refused (should stay 0)
  int longGames = 0;                          // games stopped by the turn guard (should stay 0)
};

MatchResult PlayMatch(const MatchOptions& options);

}  // namespace velmora::arena
