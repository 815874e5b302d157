// Replays longer than the table client's receive ring, with real client
// cores against a real server over loopback: a spectator who comes in after
// 300 packets of a round, and a player who reconnects after a long outage at
// a chatty table. Each must follow the round to its settlement and see the
// same table there as a player who never left.
//
// The clients run on virtual time. While a replay is on its way they are
// stepped in real time (50 ms of their clock per 50 ms of ours), so that they
// drain their receive ring no faster than a real client does; otherwise they
// are stepped quickly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "bridged_client.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What the table shows at the settlement, independent of the seat it is seen
// from: each player's coins and score-sheet column, by nickname, and the chat.
struct TableAtSettlement {
  std::map<std::string, std::pair<std::int64_t, std::vector<std::string>>> players;
  std::vector<std::string> chat;
  bool operator==(const TableAtSettlement&) const = default;
};

TableAtSettlement tableOf(client::TableClient& c) {
  TableAtSettlement t;
  for (int v = 0; v < 3; ++v)
    t.players[c.seating().info[v].nickname] = {c.seating().info[v].coins, c.scene().control("Score", "State", v).lines};
  t.chat = c.scene().control("Talk", "Text1").lines;
  return t;
}

bool settled(client::TableClient& c) { return c.scene().form("Score").visible; }
bool landlordKnown(client::TableClient& c) {
  for (const auto& slot : c.round().slots)
    if (slot.isLandlord) return true;
  return false;
}

class ReplayToTheClient : public ::testing::Test {
 protected:
  ReplayToTheClient() : server(settings(), dir.path()) {}

  static server::ServerSettings settings() {
    auto s = testSettings();
    s.table.botFillMs = 600'000;  // three real clients, no bots
    s.table.redealMs = 1500;      // a real client empties its ring at a redeal
    return s;
  }

  void SetUp() override {
    for (const char* account : {"annpace", "benpace", "caipace"}) {
      client::ClientConfig config;
      config.autoPlay = true;
      config.autoPlayPauseMs = 3000;  // the round outlasts the chatter
      players.push_back(std::make_unique<BridgedClient>(account, config));
      const std::string code = seatCode(server.lobbyPort(), account);
      ASSERT_FALSE(code.empty());
      players.back()->client->load(std::string(account) + "$" + code + "$127.0.0.1$" +
                                   std::to_string(server.gamePort()) + "$Pace$0$$0$$$");
    }
    ASSERT_TRUE(runFast([&] {
      for (auto& p : players)
        if (!landlordKnown(*p->client)) return false;
      return true;
    }, 20s)) << "no round started";
  }

  std::vector<BridgedClient*> everyone() {
    std::vector<BridgedClient*> all;
    for (auto& p : players) all.push_back(p.get());
    if (watcher) all.push_back(watcher.get());
    return all;
  }

  void stepAll() {
    for (BridgedClient* c : everyone()) {
      if (c == away) continue;
      c->step(server.gamePort());
      ASSERT_FALSE(c->client->ended()) << c->account << " ended: " << c->client->endReason() << " after "
                                       << c->client->connection().packetsDispatched << " packets handled of "
                                       << c->received / wire::kPacketSize << " received";
    }
  }

  // Steps with barely a pause until `done` or the real time runs out.
  bool runFast(const std::function<bool()>& done, Clock::duration within) {
    const auto end = Clock::now() + within;
    while (Clock::now() < end) {
      stepAll();
      if (HasFatalFailure()) return false;
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  // Steps in real time: a client drains its ring as fast as a real one.
  bool runInRealTime(const std::function<bool()>& done, Clock::duration within) {
    const auto start = Clock::now();
    for (int n = 1; Clock::now() < start + within; ++n) {
      stepAll();
      if (HasFatalFailure()) return false;
      if (done()) return true;
      std::this_thread::sleep_until(start + n * 50ms);
    }
    return false;
  }

  // `lines` public chat lines from `speakers` in turn, one every other step:
  // each receiver gets them no faster than it reads them. The server's
  // clock is moved on so that its chat gate lets every line through.
  void chatter(const std::vector<BridgedClient*>& speakers, int lines) {
    for (int n = 0; n < lines; ++n) {
      server.advanceClockMs(800);
      speakers[n % speakers.size()]->say("line " + std::to_string(n));
      for (int k = 0; k < 2; ++k) {
        stepAll();
        std::this_thread::sleep_for(2ms);  // the server handles the line before the clock moves on
      }
      if (HasFatalFailure()) return;
    }
  }

  // The count of the last log line matching `pattern` (its first group).
  int loggedCount(const std::string& pattern) {
    int count = -1;
    const std::regex re(pattern);
    std::smatch m;
    for (const std::string& line : server.logLines())
      if (std::regex_search(line, m, re)) count = std::stoi(m[1]);
    return count;
  }

  bool caughtUp(BridgedClient& c, int replayed) {
    return replayed > 0 && c.received >= static_cast<std::size_t>(replayed) * wire::kPacketSize &&
           c.client->connection().receiveRing.unreadBytes() == 0;
  }

  // Runs until every client has the score sheet and records what each saw then.
  std::map<std::string, TableAtSettlement> toTheSettlement() {
    std::map<std::string, TableAtSettlement> seen;
    const bool all = runFast([&] {
      for (BridgedClient* c : everyone())
        if (!seen.contains(c->account) && settled(*c->client)) seen[c->account] = tableOf(*c->client);
      return seen.size() == everyone().size();
    }, 90s);
    EXPECT_TRUE(all) << "only " << seen.size() << " clients reached the settlement";
    return seen;
  }

  TempDir dir;
  RunningServer server;
  std::vector<std::unique_ptr<BridgedClient>> players;
  std::unique_ptr<BridgedClient> watcher;
  // A client cut off and not stepped: each of its connection attempts
  // blocks for 3 s of its clock, so stepped it would give up (after 21)
  // long before the table has missed enough packets.
  BridgedClient* away = nullptr;
};

TEST_F(ReplayToTheClient, ASpectatorComingInAfter300PacketsFollowsTheRoundToItsSettlement) {
  BridgedClient& ann = *players[0];
  chatter({players[0].get(), players[1].get(), players[2].get()}, 300);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(settled(*ann.client)) << "the round ended during the chatter";

  const int watchedMask = ann.client->round().ownMask();
  ASSERT_EQ(createAccount(server.lobbyPort(), "watchpace", passwordOf("watchpace")), 201);
  httplib::Client api("127.0.0.1", server.lobbyPort());
  const nlohmann::json request = {
      {"account", "watchpace"}, {"password", passwordOf("watchpace")}, {"table", 0}, {"seat", watchedMask}};
  auto answer = api.Post("/api/watch", request.dump(), "application/json");
  ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
  const std::string code = nlohmann::json::parse(answer->body).at("code");
  watcher = std::make_unique<BridgedClient>("watchpace");
  watcher->client->load("watchpace$" + code + "$127.0.0.1$" + std::to_string(server.gamePort()) + "$Pace$0$$0$$$" +
                        std::to_string(watchedMask));

  ASSERT_TRUE(runInRealTime([&] { return caughtUp(*watcher, loggedCount(R"(watchpace watches .*; (\d+) packets of the round so far)")); }, 40s))
      << "the spectator was not brought up to the moment";
  EXPECT_GE(loggedCount(R"(watchpace watches .*; (\d+) packets of the round so far)"), 300);

  auto seen = toTheSettlement();
  ASSERT_TRUE(seen.contains("watchpace") && seen.contains("annpace"));
  EXPECT_TRUE(seen["watchpace"] == seen["annpace"]) << "the spectator's table differs from the watched player's";
  EXPECT_GE(seen["watchpace"].chat.size(), 300u);
}

TEST_F(ReplayToTheClient, APlayerBackFromALongOutageAtAChattyTableFollowsTheRoundToItsSettlement) {
  BridgedClient& ben = *players[1];
  ben.cut();
  away = &ben;
  chatter({players[0].get(), players[2].get()}, 150);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(settled(*players[0]->client)) << "the round ended during the outage";
  ben.restore();
  away = nullptr;

  const std::string replayed = R"(benpace reconnected .*; (\d+) packets sent again)";
  ASSERT_TRUE(runInRealTime([&] { return caughtUp(ben, loggedCount(replayed)); }, 40s))
      << "the player did not come back";
  EXPECT_GE(loggedCount(replayed), 150);

  auto seen = toTheSettlement();
  ASSERT_TRUE(seen.contains("benpace") && seen.contains("annpace"));
  EXPECT_EQ(seen["benpace"].players, seen["annpace"].players) << "the scores differ from a player's who never left";
  EXPECT_EQ(seen["benpace"].chat.size(), seen["annpace"].chat.size()) << "chat lines were lost";
}

}  // namespace
}  // namespace velmora::testing
