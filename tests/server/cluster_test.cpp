// Two servers over one PostgreSQL: each lists the other's tables, a seat
// asked of one may be at the other (its code waits in the database and is
// good once, there only), and an account sits at one table among them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "postgres_fixture.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

json seatBody(const std::string& account, json extra = json::object()) {
  json body{{"account", account}, {"password", passwordOf(account)}};
  body.update(extra);
  return body;
}

// The login result (command 18) for `code` at `gamePort`: byte 15 says how it went.
int loginResult(TestClient& client, const std::string& account, const std::string& code) {
  client.send(loginPacket(account, code));
  auto result = client.waitFor(18);
  return result ? (*result)[15] : -1;
}

TEST(Cluster, ServersShareTheirTablesCodesAndSeats) {
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  ThrowawayPostgres postgres;
  const std::string database = postgres.newDatabase();
  auto settingsOf = [&](const char* name) {
    server::ServerSettings s = testSettings();
    s.database = database;
    s.serverName = name;
    s.table.botFillMs = 600000;  // seats stay free for people
    return s;
  };
  TempDir eastDir, westDir;
  RunningServer east(settingsOf("east"), eastDir.path());
  RunningServer west(settingsOf("west"), westDir.path());
  for (const char* name : {"ann", "ben", "cat"}) ASSERT_EQ(createAccount(east.lobbyPort(), name, passwordOf(name)), 201);

  // Ann sits at west; east's list shows that table within two heartbeats.
  TestClient ann(west.gamePort());
  const std::string annCode = seatCode(west.lobbyPort(), "ann");
  ASSERT_EQ(loginResult(ann, "ann", annCode), 1);
  json listed;
  for (int i = 0; i < 60 && listed.is_null(); ++i) {
    auto reply = rawHttp(east.lobbyPort(), "GET /api/tables HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    for (const auto& t : json::parse(reply.body, nullptr, false).value("tables", json::array()))
      if (t.value("server", "") == "west" && t.value("humans", 0) == 1) listed = t;
    if (listed.is_null()) std::this_thread::sleep_for(250ms);
  }
  ASSERT_FALSE(listed.is_null()) << "west's table never reached east's list";
  EXPECT_EQ(listed["free"], 2);

  // Ben asks east for that table and is sent to west with a code good there, once.
  SeatReply reply = postJson(east.lobbyPort(), "/api/seat", seatBody("ben", {{"server", "west"}, {"table", listed["table"]}}).dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
  const json seat = json::parse(reply.body);
  EXPECT_EQ(seat["server"], "west");
  EXPECT_EQ(seat["port"], west.gamePort());
  const std::string benCode = seat["code"];
  {
    TestClient wrongServer(east.gamePort());
    EXPECT_EQ(loginResult(wrongServer, "ben", benCode), 3) << "the code is west's alone";
  }
  TestClient ben(west.gamePort());
  ASSERT_EQ(loginResult(ben, "ben", benCode), 1);
  {
    TestClient again(west.gamePort());
    EXPECT_EQ(loginResult(again, "ben", benCode), 3) << "once only";
  }
  EXPECT_TRUE(west.logContains("ben sits at table " + std::to_string(listed["table"].get<int>())));

  // Without a choice, east sends cat where people sit with a seat free.
  reply = postJson(east.lobbyPort(), "/api/seat", seatBody("cat").dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(json::parse(reply.body)["server"], "west");

  // Ann sits at west: a seat at east does not let her sit twice.
  reply = postJson(east.lobbyPort(), "/api/seat", seatBody("ann", {{"server", "east"}}).dump());
  ASSERT_EQ(reply.status, 200) << reply.body;
  TestClient twice(east.gamePort());
  EXPECT_EQ(loginResult(twice, "ann", json::parse(reply.body)["code"]), 2);
  EXPECT_TRUE(east.logContains("login refused for 'ann': seated at another server"));

  struct Case {
    json extra;
    int status;
  };
  for (const Case& c : {Case{{{"server", "north"}}, 404}, Case{{{"server", "west"}, {"table", 99}}, 404},
                        Case{{{"server", 7}}, 400}, Case{{{"server", "no spaces"}}, 400}}) {
    SCOPED_TRACE(c.extra.dump());
    EXPECT_EQ(postJson(east.lobbyPort(), "/api/seat", seatBody("cat", c.extra).dump()).status, c.status);
  }

  // Once ann leaves west, she may sit at east.
  ann.close();
  std::this_thread::sleep_for(300ms);
  reply = postJson(east.lobbyPort(), "/api/seat", seatBody("ann", {{"server", "east"}}).dump());
  TestClient later(east.gamePort());
  EXPECT_EQ(loginResult(later, "ann", json::parse(reply.body)["code"]), 1);
}

// The newest code of an account, asked of any server for any server, is
// its only good one: a watch code or a seat code elsewhere makes an older
// code worthless, whether it waits in the database or in a server's memory.
TEST(Cluster, OnlyTheNewestCodeOfAnAccountIsGoodAnywhere) {
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  ThrowawayPostgres postgres;
  const std::string database = postgres.newDatabase();
  auto settingsOf = [&](const char* name) {
    server::ServerSettings s = testSettings();
    s.database = database;
    s.serverName = name;
    s.table.botFillMs = 600000;
    return s;
  };
  TempDir eastDir, westDir;
  RunningServer east(settingsOf("east"), eastDir.path());
  RunningServer west(settingsOf("west"), westDir.path());
  for (const char* name : {"ann", "ben"}) ASSERT_EQ(createAccount(east.lobbyPort(), name, passwordOf(name)), 201);
  auto codeFor = [&](std::uint16_t lobbyPort, const char* route, json extra) {
    SeatReply reply = postJson(lobbyPort, route, seatBody("ann", extra).dump());
    EXPECT_EQ(reply.status, 200) << route << " " << reply.body;
    return json::parse(reply.body, nullptr, false).value("code", std::string());
  };
  // Ben sits at east, so that there is a table to watch.
  SeatReply benSeat = postJson(east.lobbyPort(), "/api/seat", seatBody("ben", {{"server", "east"}}).dump());
  ASSERT_EQ(benSeat.status, 200);
  TestClient ben(east.gamePort());
  ASSERT_EQ(loginResult(ben, "ben", json::parse(benSeat.body)["code"]), 1);
  const int benTable = 0;

  // A seat code waiting in the database for west (once east has heard of
  // west), then a watch code at east.
  SeatReply reply;
  for (int i = 0; i < 60 && reply.status != 200; ++i) {
    if (i) std::this_thread::sleep_for(250ms);
    reply = postJson(east.lobbyPort(), "/api/seat", seatBody("ann", {{"server", "west"}}).dump());
  }
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::string forWest = json::parse(reply.body)["code"];
  const std::string watch = codeFor(east.lobbyPort(), "/api/watch", {{"table", benTable}});
  {
    TestClient stale(west.gamePort());
    EXPECT_EQ(loginResult(stale, "ann", forWest), 3) << "the watch code replaced the seat code for west";
  }
  {
    TestClient watcher(east.gamePort());
    EXPECT_EQ(loginResult(watcher, "ann", watch), 1) << "the newest code is good";
  }
  std::this_thread::sleep_for(300ms);

  // A code west keeps for itself, then a seat code at east.
  const std::string westOwn = codeFor(west.lobbyPort(), "/api/seat", {{"server", "west"}});
  const std::string eastOwn = codeFor(east.lobbyPort(), "/api/seat", {{"server", "east"}});
  {
    TestClient stale(west.gamePort());
    EXPECT_EQ(loginResult(stale, "ann", westOwn), 3) << "east's newer code replaced west's own";
  }
  EXPECT_TRUE(west.logContains("login refused for 'ann': a newer code was issued"));
  TestClient ann(east.gamePort());
  EXPECT_EQ(loginResult(ann, "ann", eastOwn), 1);
}

}  // namespace
}  // namespace velmora::testing
