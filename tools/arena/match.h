// Duplicate matches: every seeded deal is played six times, each seat's hand
// taking the landlord role once with policy A in it against B's farmers and
// once the other way round, so the luck of the cards cancels out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::arena {

// The bot levels and the greedy player (lowest single on a lead, lowest
// answer otherwise) as a yardstick.
enum class Policy { Greedy, Easy, Normal, Hard };

Policy PolicyNamed(const std::string& name, bool& ok);
const char* NameOf(Policy p);

struct MatchOptions {
  int deals = 1000;
  std::uint64_t seed = 1;
  int wildCards = 4;  // 0..4 wild cards in every round
  int threads = 1;    // deals are shared out between this many threads
  Policy a = Policy::Normal;
  Policy b = Policy::Greedy;
};

struct MatchResult {
  int deals = 0;
  int aLandlordGames = 0, aLandlordWins = 0;  // A as landlord against B's farmers
  int bLandlordGames = 0, bLandlordWins = 0;  // B as landlord against A's farmers
  std::vector<double> aPointsPerDeal;         // A's seats' points over a deal's six games
  // Every decision of each side's bot (greedy's are not timed): processor
  // time, microseconds; the longest by the wall clock; the slowest one's
  // situation as text.
  struct Timing {
    std::vector<double> decisionMicros;
    double longestWallMicros = 0;
    double slowestMicros = 0;
    std::string slowest;
  };
  Timing aTiming, bTiming;
  int refused = 0;                            // plays the judge refused (should stay 0)
  int longGames = 0;                          // games stopped by the turn guard (should stay 0)
};

MatchResult PlayMatch(const MatchOptions& options);

}  // namespace velmora::arena
