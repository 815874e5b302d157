// The server as a service: the graceful stop (no new seats, running rounds
// settle, or are cut short without moving coins when the time is up) and the
// shipped configuration file written from the option table.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "hand_in_play.h"
#include "passing_player.h"
#include "postgres_fixture.h"
#include "server/options.h"
#include "server/store/sqlite/sqlite_store.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using server::ServerSettings;

struct Seated {
  std::unique_ptr<TestClient> client;
  PassingPlayer player;
};

// `account` at a table with two bots, the round dealt.
Seated dealtAgainstBots(RunningServer& server, const std::string& account) {
  Seated s;
  s.client = std::make_unique<TestClient>(server.gamePort());
  s.player.client = s.client.get();
  // Logs in with a seat code from the lobby, then counts seat announcements (command 20) and ready
  // marks (command 23) as packets arrive, until three seats are taken and two are ready. Pressing
  // start must then bring the deal, command 1.
  s.client->send(loginPacket(account, seatCode(server.lobbyPort(), account)));
  int seats = 0, ready = 0;
  EXPECT_TRUE(s.player.playUntil([&] {
    if (s.client->history.empty()) return false;
    const Packet& last = s.client->history.back();
    seats += last.command() == 20;
    ready += last.command() == 23;
    return seats == 3 && ready == 2;
  }));
  s.player.pressStart();
  EXPECT_TRUE(s.player.playUntil([&] { return s.client->history.back().command() == 1; })) << "no deal";
  return s;
}

template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = 3s) {
  // Checks the condition before each 10 ms sleep and returns false once the limit has passed.
  for (auto end = std::chrono::steady_clock::now() + limit; !condition();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Of the sheet's three lines, the one whose seat mask at byte 184 + k equals ownMask gives the
// final amount. With no match, the test fails and 0 is returned.
std::int64_t finalAmountOf(const Packet& sheet, int ownMask) {
  for (int k = 0; k < 3; ++k)
    if (sheet[184 + k] == ownMask) return signedAt(sheet, 216 + k, 220 + 8 * k);
  ADD_FAILURE() << "the sheet has no line for the player";
  return 0;
}

TEST(Drain, RunningRoundsSettleWhileTheLobbySeatsNobodyAndNoNewRoundIsDealt) {
  TempDir dir;
  std::int64_t finalAmount = 0;
  {
    ServerSettings settings = testSettings();
    settings.table.botThinkMs = 20;  // the round lasts long enough to be caught running
    RunningServer server(settings, dir.path());
    Seated alice = dealtAgainstBots(server, "alice");

    // beginDrain takes a callback that runs when the drain ends; the atomic flag lets the test
    // thread see that it ran.
    std::atomic<bool> drained{false};
    server.onLoop([&](server::Server& s) { s.beginDrain([&] { drained = true; }); });
    httplib::Client http("127.0.0.1", server.lobbyPort());
    // While draining, seat and watch requests get a 503 that mentions maintenance, with a
    // Retry-After of drainSeconds plus 10.
    for (const char* path : {"/api/seat", "/api/watch"}) {
      auto res = http.Post(path, R"({"account":"bob","password":"bob-password","table":0})", "application/json");
      ASSERT_TRUE(res) << path;
      EXPECT_EQ(res->status, 503) << path;
      EXPECT_EQ(res->get_header_value("Retry-After"), std::to_string(settings.drainSeconds + 10)) << path;
      EXPECT_NE(res->body.find("maintenance"), std::string::npos) << res->body;
    }
    EXPECT_EQ(http.Get("/api/tables")->status, 200) << "the table list still answers";
    EXPECT_FALSE(drained) << "a round is still running";

    ASSERT_TRUE(alice.player.playUntilSettled()) << "the round plays on to its settlement";
    EXPECT_TRUE(waitUntil([&] { return drained.load(); })) << "the drain ends with the last round";
    finalAmount = finalAmountOf(*alice.player.settlement, alice.player.ownMask);

    // Everybody ready again, yet nothing is dealt while shutting down.
    alice.player.pressStart();
    while (auto p = alice.client->receive(500ms)) EXPECT_NE(p->command(), 1) << "a new round was dealt";
    // After the settlement alice is ready again, yet 500 ms pass with no deal, and the log states
    // that no round is running.
    EXPECT_TRUE(server.logContains("shutting down: no round is running"));
  }
  // The server is gone by now. The SQLite file, opened directly, must hold alice's starting 10000
  // plus the sheet's final amount and exactly one finished round.
  server::SqliteAccountStore store((dir.path() / "accounts.sqlite3").string(), 10000, server::defaultLevelThresholds());
  auto alice = store.find("alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->coins, 10000 + finalAmount) << "the database holds what the sheet showed";
  EXPECT_EQ(alice->wins + alice->losses, 1);
}

// Two servers over one store: once one of them drains, the other neither
// lists its tables nor sends anybody there, and its players' seats stay held.
TEST(Drain, ADrainingServerIsNoLongerOfferedByTheOthers) {
  // Needs a PostgreSQL cluster. Both servers share one database, each with its own name and data
  // folder.
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  using nlohmann::json;
  ThrowawayPostgres postgres;
  const std::string database = postgres.newDatabase();
  auto settingsOf = [&](const char* name) {
    ServerSettings s = testSettings();
    s.database = database;
    s.serverName = name;
    s.drainSeconds = 60;
    return s;
  };
  TempDir eastDir, westDir;
  RunningServer east(settingsOf("east"), eastDir.path());
  RunningServer west(settingsOf("west"), westDir.path());
  ASSERT_EQ(createAccount(east.lobbyPort(), "ben", passwordOf("ben")), 201);
  // Alice never answers: her round runs on through the checks below.
  Seated alice = dealtAgainstBots(west, "alice");
  // Counts the tables marked as west's in east's lobby list; the 200 ms pause spaces out the
  // polls.
  auto westTablesAtEast = [&] {
    std::this_thread::sleep_for(200ms);
    auto reply = rawHttp(east.lobbyPort(), "GET /api/tables HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    int n = 0;
    for (const auto& t : json::parse(reply.body, nullptr, false).value("tables", json::array()))
      n += t.value("server", "") == "west";
    return n;
  };
  ASSERT_TRUE(waitUntil([&] { return westTablesAtEast() > 0; }, 15s)) << "west's tables never reached east's list";

  auto seatBen = [&](json extra) {
    json body{{"account", "ben"}, {"password", passwordOf("ben")}};
    body.update(extra);
    return postJson(east.lobbyPort(), "/api/seat", body.dump());
  };
  std::atomic<bool> drained{false};
  west.onLoop([&](server::Server& s) { s.beginDrain([&] { drained = true; }); });
  // West's drain reaches the database at once, east's list only at east's
  // next heartbeat: in between, east must not send anybody to west.
  ASSERT_TRUE(waitUntil([&] {
    // Probes the shared database through east's store: once the database knows west is draining, a
    // login code for west is refused.
    return !east.inStore<bool>([](server::AccountStore& s) { return s.putLoginCode("ben", "probe", "west", -1, 60); });
  }, 5s)) << "the database never heard of west's drain";
  // Until east's next heartbeat its list may still name west, so either refusal is accepted. After
  // it, west by name is unknown, and a seat with no server named goes to east.
  SeatReply early = seatBen({{"server", "west"}});
  EXPECT_TRUE(early.status == 503 || early.status == 404) << early.status << " " << early.body;
  ASSERT_TRUE(waitUntil([&] { return westTablesAtEast() == 0; }, 15s)) << "east still lists the draining west";
  EXPECT_EQ(seatBen({{"server", "west"}}).status, 404) << "west by name";
  SeatReply reply = seatBen(json::object());
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(json::parse(reply.body)["port"], east.gamePort()) << "without a choice, not west either";
  // Alice still sits at west: a seat at east does not let her sit twice.
  TestClient twice(east.gamePort());
  twice.send(loginPacket("alice", seatCode(east.lobbyPort(), "alice")));
  auto result = twice.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 2);
  // The flag still being false shows that every check ran while west's round was in play.
  EXPECT_FALSE(drained) << "the checks ran while west's round was still running";
}

TEST(Drain, WhenTheTimeIsUpARoundIsCutShortAndMovesNoCoins) {
  TempDir dir;
  {
    ServerSettings settings = testSettings();
    // alice never plays, so only the 5 s limit can end her round.
    settings.drainSeconds = 5;
    RunningServer server(settings, dir.path());
    // Alice never answers: the round waits on her clock far beyond the drain.
    Seated alice = dealtAgainstBots(server, "alice");
    std::atomic<bool> drained{false};
    // Here the drain's callback also stops the server at once, which closes every connection.
    server.onLoop([&](server::Server& s) {
      s.beginDrain([&] {
        s.stopNow();
        drained = true;
      });
    });
    // 200 ms of real time is well below the limit; moving the server clock 6 s, past the 5 s
    // limit, cuts the round short.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(drained);
    server.advanceClock(6s);
    ASSERT_TRUE(waitUntil([&] { return drained.load(); }));
    EXPECT_TRUE(server.logContains("table 0: round 1 cut short by the shutdown; no coins moved"));
    EXPECT_TRUE(alice.client->waitForClose()) << "every connection closes";
  }
  // A round cut short moves no coins: alice and both bots keep 10000 and have no win or loss.
  server::SqliteAccountStore store((dir.path() / "accounts.sqlite3").string(), 10000, server::defaultLevelThresholds());
  for (const char* name : {"alice", "bot-1", "bot-2"}) {
    auto account = store.find(name);
    ASSERT_TRUE(account) << name;
    EXPECT_EQ(account->coins, 10000) << name;
    EXPECT_EQ(account->wins + account->losses, 0) << name;
  }
}

TEST(ConfigTemplate, ListsEveryOptionAndSetsOnlyTheChosenOnes) {
  // Chosen options are written as plain lines and the rest commented out. An option without a
  // default appears with an empty value, and a command such as check-config is left out.
  const std::string text = server::configTemplate({{"data", "/var/lib/velmora"}, {"drain-seconds", "30"}});
  EXPECT_NE(text.find("\ndata = /var/lib/velmora\n"), std::string::npos) << text;
  EXPECT_NE(text.find("#log-file = \n"), std::string::npos) << "an option without a default is listed too";
  EXPECT_EQ(text.find("check-config"), std::string::npos) << "a command is no setting";
  ServerSettings settings;
  // Reading the template back sets only the two chosen options; every other option keeps its
  // default, such as a bot think time of 800.
  ASSERT_FALSE(server::applyConfigText(text, "server.conf", settings));
  EXPECT_EQ(settings.dataDir, "/var/lib/velmora");
  EXPECT_EQ(settings.drainSeconds, 30);
  EXPECT_EQ(settings.table.botThinkMs, 800) << "the others keep their defaults";
}

}  // namespace
}  // namespace velmora::testing
