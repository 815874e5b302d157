// The server on PostgreSQL: the database runs on the worker, so a paused
// database holds up settlements and logins, never the plays of other tables.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>

#include "hand_in_play.h"
#include "passing_player.h"
#include "postgres_fixture.h"
#include "round_samples.h"
#include "server/table/round_check.h"
#include "server/store/audit.h"
#include "server_fixture.h"

namespace velmora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Handles packets for `window`; counts the play relays and whether the
// settlement came.
struct Seen {
  int relays = 0;
  bool settled = false;
};
Seen playFor(PassingPlayer& player, std::chrono::milliseconds window) {
  Seen seen;
  const auto end = Clock::now() + window;
  while (Clock::now() < end) {
    auto p = player.client->receive(50ms);
    if (!p) continue;
    player.handle(*p);
    if (p->command() == 6) ++seen.relays;
    if (p->command() == 9) seen.settled = true;
  }
  return seen;
}

TEST(DatabaseWorker, APausedDatabaseHoldsUpSettlementsAndLoginsNeverOtherTablesPlays) {
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  ThrowawayPostgres postgres;
  auto settings = testSettings();
  settings.database = postgres.newDatabase();
  TempDir dir;
  RunningServer server(settings, dir.path());

  // Two players, each at its own table with two bots.
  auto seat = [&](const std::string& account, std::unique_ptr<TestClient>& client, PassingPlayer& player) {
    client = std::make_unique<TestClient>(server.gamePort());
    player.client = client.get();
    ASSERT_TRUE(client->login(server.lobbyPort(), account));
    for (int seats = 0; seats < 3;) {
      auto p = client->receive(3s);
      ASSERT_TRUE(p) << account << " was not seated with two bots";
      player.handle(*p);
      if (p->command() == 20) ++seats;
    }
  };
  std::unique_ptr<TestClient> annClient, benClient;
  PassingPlayer ann, ben;
  seat("ann", annClient, ann);
  seat("ben", benClient, ben);
  const std::string carolCode = seatCode(server.lobbyPort(), "carol");
  ASSERT_FALSE(carolCode.empty());

  postgres.signalAll(SIGSTOP);
  const auto paused = Clock::now();
  // Ann's round runs to its end; its settlement waits for the database.
  ann.pressStart();
  const Seen annSeen = playFor(ann, 700ms);
  EXPECT_GT(annSeen.relays, 0);
  EXPECT_FALSE(annSeen.settled) << "settled while the database was paused";
  // Carol's login waits for the database too.
  TestClient carol(server.gamePort());
  carol.send(loginPacket("carol", carolCode));
  // Meanwhile Ben's table deals and plays.
  ben.pressStart();
  const Seen benSeen = playFor(ben, 1200ms);
  EXPECT_GT(benSeen.relays, 3) << "the plays of another table stalled with the database";
  EXPECT_FALSE(carol.receive(100ms)) << "a login answered without its account";
  ASSERT_LT(Clock::now() - paused, 2800ms) << "the test took too long to show anything";
  std::this_thread::sleep_until(paused + 3s);
  postgres.signalAll(SIGCONT);

  // Everything held up goes through once the database is back.
  EXPECT_TRUE(ann.playUntilSettled());
  EXPECT_TRUE(ben.playUntilSettled());
  auto result = carol.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1) << "carol logged in";
  for (const auto* settlement : {&ann.settlement, &ben.settlement}) {
    bool paid = false;
    for (int k = 0; k < 3; ++k) paid = paid || signedAt(**settlement, 216 + k, 220 + 8 * k) != 0;
    EXPECT_TRUE(paid) << "the score sheet shows the amounts paid, not the zeros of a failed settlement";
  }

  // Both rounds are in the ledger, each once.
  server::StoreConfig config;
  config.database = settings.database;
  auto store = server::openAccountStore(config);
  std::ostringstream audit;
  EXPECT_EQ(server::auditStore(*store, audit), 0) << audit.str();
  EXPECT_NE(audit.str().find(" 2 settlements, 0 faults"), std::string::npos) << audit.str();
  // Each round's record went in with its settlement, and adds up.
  for (const char* name : {"ann", "ben"}) {
    auto rounds = store->roundsOf(name, 0, 10);
    ASSERT_EQ(rounds.size(), 1u) << name;
    EXPECT_FALSE(rounds[0].abandoned);
    auto stored = store->round(rounds[0].id, name);
    ASSERT_TRUE(stored) << name;
    EXPECT_TRUE(stored->seated) << name;
    const auto record = keptDocument(stored->record);
    EXPECT_EQ(server::roundRecordProblem(record), "") << record.dump();
    EXPECT_EQ(rounds[0].coinsDelta, store->find(name)->coins - 10000) << name;
  }
}

}  // namespace
}  // namespace velmora::testing
