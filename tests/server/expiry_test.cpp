// Codes and closed tables' streams expire at O(1) per entry: when every
// connection closes at once, the work grows with the number of closes, not
// with its square.
#include <gtest/gtest.h>

#include "server/lobby_api/login_codes.h"
#include "server/net/expiring_map.h"

namespace velmora::testing {
namespace {

using server::ExpiringMap;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

TEST(Expiry, EntriesExpireInTheirTurnAndAReplacedOneKeepsItsNewTime) {
  ExpiringMap<int> map;
  const Clock::time_point t0{};
  map.put("ann", 1, t0 + seconds(10));
  map.put("ben", 2, t0 + seconds(20));
  map.put("ANN", 3, t0 + seconds(30));  // replaces ann's, without case
  map.dropExpired(t0 + seconds(15));
  ASSERT_NE(map.find("Ann", t0 + seconds(15)), nullptr) << "the replaced entry outlives the first one's time";
  EXPECT_EQ(map.find("ann", t0 + seconds(15))->value, 3);
  map.dropExpired(t0 + seconds(25));
  EXPECT_EQ(map.find("ben", t0 + seconds(25)), nullptr);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.find("ann", t0 + seconds(30)), nullptr) << "due at its time even before a sweep";
}

TEST(Expiry, ClosingTwentyThousandTablesAtOnceCostsWorkInProportion) {
  auto now = Clock::time_point{} + seconds(1000);
  server::LoginCodes codes(seconds(60), seconds(60), [&] { return now; });
  constexpr int kPlayers = 20'000;
  std::vector<std::string> issued;
  for (int i = 0; i < kPlayers; ++i) {
    issued.push_back(codes.issue("p" + std::to_string(i)));
    now += std::chrono::microseconds(50);
  }
  for (int i = 0; i < kPlayers; ++i) ASSERT_TRUE(codes.redeem("p" + std::to_string(i), issued[i]));
  const auto before = codes.work();
  // A network blip: every table closes within a moment, each leaving its
  // connect-again code.
  for (int i = 0; i < kPlayers; ++i) {
    codes.closeTable("p" + std::to_string(i), issued[i]);
    now += std::chrono::microseconds(10);
  }
  EXPECT_LE(codes.work() - before, 4u * kPlayers) << "each close looked at every other";
  // They still work as they should: good once within the window...
  EXPECT_TRUE(codes.redeem("P7", issued[7]));
  EXPECT_FALSE(codes.redeem("p7", issued[7]));
  // ...and gone after it, all of them dropped by the next issue in one pass.
  now += seconds(61);
  const auto beforeSweep = codes.work();
  codes.issue("late");
  EXPECT_FALSE(codes.redeem("p8", issued[8]));
  EXPECT_LE(codes.work() - beforeSweep, 3u * kPlayers);
}

}  // namespace
}  // namespace velmora::testing
