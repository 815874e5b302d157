// The kept rounds through the lobby API: an account's list, a record only
// for the players of its round, and a leaderboard without account names
// or bots.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "postgres_fixture.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Status 0 with a null body means no HTTP response came back. A body that is not JSON is parsed
// with exceptions off and yields a discarded value instead of throwing.
struct Answer {
  int status = 0;
  json body;
};

Answer post(std::uint16_t port, const std::string& path, const json& body) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Post(path, body.dump(), "application/json");
  if (!res) return {};
  return {res->status, json::parse(res->body, nullptr, false)};
}

Answer get(std::uint16_t port, const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get(path);
  if (!res) return {};
  return {res->status, json::parse(res->body, nullptr, false)};
}

// Seat a is landlord with 2*delta, and b and the bot are farmers with -delta each, so the changes
// sum to zero. For delta 30 that is +60, -30 and -30. The record is kept as JSON text, which
// roundRecordDocument passes through unchanged.
server::RoundRow roundOf(const std::string& a, const std::string& b, std::int64_t delta) {
  server::RoundRow row;
  row.settledAt = 1700000000;
  row.protocol = "bid";
  row.seats = {server::RoundSeatRow{a, a, false, "landlord", 2 * delta, delta > 0},
               server::RoundSeatRow{b, b, false, "farmer", -delta, delta < 0},
               server::RoundSeatRow{"bot-1", "robot", true, "farmer", -delta, delta < 0}};
  row.record = json{{"protocol", "bid"}, {"seats", json::array({{{"account", a}}, {{"account", b}}, {{"account", "bot-1"}}})}}.dump();
  return row;
}

// With either store: SQLite, or PostgreSQL in a throwaway cluster.
class RoundsApiTest : public ::testing::TestWithParam<bool> {
 protected:
  // With the Postgres parameter, the database points at a fresh database of a throwaway cluster
  // owned by the fixture. If Postgres is unavailable it falls back to the plain settings, though
  // SetUp has already skipped the test by then.
  server::ServerSettings settings() {
    server::ServerSettings s = testSettings();
    if (GetParam()) {
      if (auto why = ThrowawayPostgres::unavailable()) return s;
      postgres_ = std::make_unique<ThrowawayPostgres>();
      s.database = postgres_->newDatabase();
    }
    return s;
  }
  void SetUp() override {
    if (GetParam())
      if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  }
  std::unique_ptr<ThrowawayPostgres> postgres_;
};

TEST_P(RoundsApiTest, PlayersSeeTheirOwnRoundsAndNobodyElseSeesTheirHands) {
  TempDir dir;
  RunningServer server(settings(), dir.path());
  const auto port = server.lobbyPort();
  for (const char* name : {"alice", "bob", "carol"}) ASSERT_FALSE(seatCode(port, name).empty());
  std::vector<std::int64_t> ids;
  server.inStore<bool>([&](server::AccountStore& a) {
    a.findOrCreate("bot-1", true);
    int n = 0;
    // Delta 30 gives alice +60 and delta -20 gives -40, while bob gets -30 then +20. The list
    // comes newest first, so its first entry shows -40.
    for (std::int64_t delta : {30, -20}) {
      server::SettlementRequest request;
      request.roundId = server::roundId("test", ++n);
      request.changes = {
          {"alice", 2 * delta, delta > 0, delta < 0}, {"bob", -delta, delta < 0, delta > 0}, {"bot-1", -delta, false, false}};
      request.summary = "test";
      request.round = roundOf("alice", "bob", delta);
      EXPECT_TRUE(a.applySettlement(request));
    }
    return true;
  });

  auto mine = [&](const std::string& account, json extra = json::object()) {
    json body{{"account", account}, {"password", passwordOf(account)}};
    body.update(extra);
    return post(port, "/api/rounds", body);
  };
  Answer list = mine("alice");
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.body["rounds"].size(), 2u);
  const json& newest = list.body["rounds"][0];
  EXPECT_EQ(newest["coins_delta"], -40);
  EXPECT_EQ(newest["role"], "landlord");
  EXPECT_EQ(newest["protocol"], "bid");
  // others holds the other seats' nicknames in seat order. The bot's nickname robot appears here,
  // though the leaderboard leaves bots out.
  EXPECT_EQ(newest["others"], json::array({"bob", "robot"}));
  const std::int64_t id = newest["id"];
  // before=id excludes the newest round itself, leaving one. limit 1 also leaves one, and carol
  // sat in no round.
  EXPECT_EQ(mine("alice", {{"before", id}}).body["rounds"].size(), 1u);
  EXPECT_EQ(mine("alice", {{"limit", 1}}).body["rounds"].size(), 1u);
  EXPECT_EQ(mine("carol").body["rounds"].size(), 0u);

  struct Case {
    const char* what;
    json body;
    int status;
  };
  // The record is served only to a seat of its round with the right password. Failures carry an
  // error field and no seats, and an id given as a string is a bad request even if its text is a
  // number.
  const Case cases[] = {
      {"a player of the round", {{"account", "bob"}, {"password", passwordOf("bob")}, {"id", id}}, 200},
      {"an account that did not sit there", {{"account", "carol"}, {"password", passwordOf("carol")}, {"id", id}}, 403},
      {"a wrong password", {{"account", "alice"}, {"password", "not her password"}, {"id", id}}, 403},
      {"an unknown round", {{"account", "alice"}, {"password", passwordOf("alice")}, {"id", id + 100}}, 404},
      {"no id", {{"account", "alice"}, {"password", passwordOf("alice")}}, 400},
      {"an id that is not a number", {{"account", "alice"}, {"password", passwordOf("alice")}, {"id", "7"}}, 400},
  };
  for (const auto& c : cases) {
    Answer a = post(port, "/api/round", c.body);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body;
    if (c.status == 200) {
      EXPECT_EQ(a.body["id"], id);
      EXPECT_EQ(a.body["seats"][0]["account"], "alice");
    } else {
      EXPECT_FALSE(a.body.contains("seats")) << c.what;
      EXPECT_TRUE(a.body.contains("error")) << c.what;
    }
  }
  EXPECT_EQ(mine("alice", {{"limit", 101}}).status, 400);

  // Nicknames and figures only; bots never appear.
  Answer board = get(port, "/api/leaderboard?by=coins&limit=5");
  ASSERT_EQ(board.status, 200) << board.body;
  EXPECT_EQ(board.body["by"], "coins");
  ASSERT_EQ(board.body["entries"].size(), 3u) << board.body;
  // The coin ranking is alice 10000+60-40 = 10020, then carol 10000, then bob 10000-30+20 = 9990.
  // The bot is left out, and each entry has exactly nickname and value.
  EXPECT_EQ(board.body["entries"][0], (json{{"nickname", "alice"}, {"value", 10000 + 60 - 40}}));
  for (const auto& e : board.body["entries"]) EXPECT_EQ(e.size(), 2u);
  Answer rounds = get(port, "/api/leaderboard?by=rounds");
  ASSERT_EQ(rounds.status, 200);
  // Both alice and bob played two settled rounds, so the top value is 2 whichever of them leads.
  EXPECT_EQ(rounds.body["entries"][0]["value"], 2);
  EXPECT_EQ(get(port, "/api/leaderboard?by=luck").status, 400);
  EXPECT_EQ(get(port, "/api/leaderboard?by=wins&days=x").status, 400);
}

// Bool() yields false then true, and the generator names these instances Sqlite and Postgres.
INSTANTIATE_TEST_SUITE_P(BothStores, RoundsApiTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace velmora::testing
