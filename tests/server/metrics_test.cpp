// The metrics endpoint over loopback: a scrape during a round with two bots
// and one after it, the counters moving and the histograms filled; the
// health check failing when the loop does not answer or the database
// cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "passing_player.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// The value of the sample `series` (name and labels as written), or -1.
double sample(const std::string& text, const std::string& series) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
  return -1;
}

class Metrics : public ::testing::Test {
 protected:
  Metrics() {
    auto settings = testSettings();
    settings.metricsEnabled = true;
    settings.metricsHost = "127.0.0.1";
    settings.metricsPort = 0;
    server = std::make_unique<RunningServer>(settings, dir.path());
    server->onLoop([&](server::Server& s) { port = s.metricsPort(); });
  }
  std::string scrape() {
    auto reply = rawHttp(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply.status, 200);
    return reply.body;
  }
  int health() { return rawHttp(port, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n").status; }

  TempDir dir;
  std::unique_ptr<RunningServer> server;
  std::uint16_t port = 0;
};

TEST_F(Metrics, AScrapeDuringAndAfterABotRoundShowsItMoving) {
  ASSERT_NE(port, 0);
  const std::string before = scrape();
  EXPECT_EQ(sample(before, "velmora_rounds_settled_total"), 0);
  EXPECT_EQ(rawHttp(server->lobbyPort(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n").status, 404)
      << "the metrics are not on the lobby API's address";

  ASSERT_EQ(createAccount(server->lobbyPort(), "alice", passwordOf("alice")), 201);
  EXPECT_EQ(requestSeat(server->lobbyPort(),
                        nlohmann::json{{"account", "alice"}, {"password", "not alices password"}}.dump()).status,
            403);
  TestClient client(server->gamePort());
  ASSERT_TRUE(client.login(server->lobbyPort(), "alice"));
  PassingPlayer alice{&client};
  ASSERT_TRUE(alice.playUntil([&] { return alice.ownMask != 0; }));
  alice.pressStart();
  ASSERT_TRUE(alice.playUntil([&] { return !client.history.empty() && client.history.back().command() == 1; }))
      << "no deal";

  const std::string during = scrape();
  EXPECT_EQ(sample(during, "velmora_connections{state=\"playing\"}"), 1);
  EXPECT_EQ(sample(during, "velmora_connections{state=\"unauthenticated\"}"), 0);
  EXPECT_EQ(sample(during, "velmora_tables{protocol=\"call\"}"), 1);
  EXPECT_EQ(sample(during, "velmora_tables{protocol=\"bid\"}"), 0);
  EXPECT_EQ(sample(during, "velmora_logins_total{result=\"accepted\"}"), 1);
  EXPECT_EQ(sample(during, "velmora_password_failures_total"), 1);
  EXPECT_EQ(sample(during, "velmora_accounts_created_total"), 1);

  ASSERT_TRUE(alice.playUntilSettled());
  // The settlement is counted on the loop right after the packet left.
  std::string after;
  for (int i = 0; i < 50 && sample(after, "velmora_rounds_settled_total") < 1; ++i) after = scrape();
  EXPECT_EQ(sample(after, "velmora_rounds_settled_total"), 1);
  EXPECT_EQ(sample(after, "velmora_settlement_seconds_count"), 1);
  EXPECT_GT(sample(after, "velmora_relay_seconds_count"), 0) << "alice's passes were relayed";
  EXPECT_GT(sample(after, "velmora_bot_decision_seconds_count"),
            sample(during, "velmora_bot_decision_seconds_count"));
  EXPECT_GT(sample(after, "velmora_relay_seconds_sum"), 0);
  EXPECT_EQ(sample(after, "velmora_relay_seconds_bucket{le=\"+Inf\"}"), sample(after, "velmora_relay_seconds_count"));
  EXPECT_GT(sample(after, "process_resident_memory_bytes"), 1 << 20);
  EXPECT_GT(sample(after, "process_open_fds"), 3);
  EXPECT_GT(sample(after, "process_cpu_seconds_total"), 0);
  EXPECT_GT(sample(after, "velmora_http_requests_total"), sample(before, "velmora_http_requests_total"));
}

TEST_F(Metrics, HealthFailsWhenTheLoopIsStuckOrTheDatabaseCannotBeRead) {
  EXPECT_EQ(health(), 200);

  // The loop busy for 2 s: the check gives up after 1 s.
  std::thread stuck([&] { server->onLoop([](server::Server&) { std::this_thread::sleep_for(2s); }); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(health(), 503);
  stuck.join();
  EXPECT_EQ(health(), 200);

  // The database file unreadable: by its mode, or, for root (whom modes do
  // not stop), by something that is not a database in its place.
  const auto file = dir.path() / "accounts.sqlite3";
  const auto away = dir.path() / "accounts.sqlite3.away";
  const bool root = geteuid() == 0;
  if (root) {
    std::filesystem::rename(file, away);
    std::filesystem::create_directory(file);
  } else {
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  }
  EXPECT_EQ(health(), 503);
  if (root) {
    std::filesystem::remove(file);
    std::filesystem::rename(away, file);
  } else {
    ::chmod(file.c_str(), 0600);
  }
  EXPECT_EQ(health(), 200);
}

}  // namespace
}  // namespace velmora::testing
