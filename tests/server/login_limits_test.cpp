// The limits on logged-in connections over loopback: one address may log in
// so many connections and no more, a silent spectator is closed like the
// silent player it watches, and spectators leave the last descriptors to
// players' logins.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

std::string watchCode(std::uint16_t lobbyPort, const std::string& account) {
  createAccount(lobbyPort, account, passwordOf(account));
  httplib::Client http("127.0.0.1", lobbyPort);
  const nlohmann::json body = {{"account", account}, {"password", passwordOf(account)}, {"table", 0}};
  auto res = http.Post("/api/watch", body.dump(), "application/json");
  if (!res || res->status != 200) return "";
  return nlohmann::json::parse(res->body).at("code");
}

std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

struct LoginLimits : ::testing::Test {
  // Alice sits alone (no bot comes) and has not pressed start.
  void start(server::ServerSettings settings) {
    settings.table.botFillMs = 600'000;
    server = std::make_unique<RunningServer>(settings, dir.path());
    alice = std::make_unique<TestClient>(server->gamePort());
    auto result = alice->login(server->lobbyPort(), "alice");
    ASSERT_TRUE(result && (*result)[15] == 1);
  }

  // A spectator's login; the login result's byte 15 (0: no answer).
  int watch(const std::string& account) {
    const std::string code = watchCode(server->lobbyPort(), account);
    EXPECT_FALSE(code.empty()) << account;
    watchers.push_back(std::make_unique<TestClient>(server->gamePort()));
    watchers.back()->send(loginPacket(account, code));
    auto result = watchers.back()->waitFor(18);
    return result ? (*result)[15] : 0;
  }

  TempDir dir;
  std::unique_ptr<RunningServer> server;
  std::unique_ptr<TestClient> alice;
  std::vector<std::unique_ptr<TestClient>> watchers;
};

TEST_F(LoginLimits, OneAddressLogsInSoManyConnectionsAndNoMore) {
  auto settings = testSettings();
  settings.maxLoginsPerAddress = 3;
  start(settings);
  EXPECT_EQ(watch("w1"), 1);
  EXPECT_EQ(watch("w2"), 1);  // alice and two spectators: the limit
  EXPECT_EQ(watch("w3"), 2) << "a spectator beyond the limit";
  EXPECT_TRUE(watchers.back()->waitForClose());
  TestClient bob(server->gamePort());
  auto refused = bob.login(server->lobbyPort(), "bob");
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)[15], 2) << "a player beyond the limit";
  EXPECT_TRUE(server->logContains("too many logged-in connections from 127.0.0.1"));

  // A connection that closes makes room.
  watchers[0]->close();
  bool room = false;
  for (int i = 0; i < 200 && !room; ++i) {
    std::this_thread::sleep_for(10ms);
    server->onLoop([&](server::Server& s) { room = s.linkOf("w1") == nullptr; });
  }
  TestClient carol(server->gamePort());
  auto admitted = carol.login(server->lobbyPort(), "carol");
  ASSERT_TRUE(admitted);
  EXPECT_EQ((*admitted)[15], 1);
}

TEST_F(LoginLimits, ASilentSpectatorIsClosedLikeTheSilentPlayerItWatches) {
  start(testSettings());
  ASSERT_EQ(watch("w1"), 1);
  ASSERT_TRUE(watchers[0]->waitFor(20)) << "the seat packet";
  // Nobody has pressed start: no round runs and alice waits for nobody.
  server->advanceClock(61s);
  alice->send(Packet::withCommand(24, 0));  // alice's keep-alive
  EXPECT_TRUE(watchers[0]->waitForClose(4s)) << "the silent spectator stays";
  EXPECT_FALSE(alice->waitForClose(500ms)) << "the player who spoke is closed";
}

TEST_F(LoginLimits, SpectatorsLeaveTheLastDescriptorsToPlayersLogins) {
  auto settings = testSettings();
  settings.maxLoginsPerAddress = 0;
  settings.descriptorReserve = 16;
  // Each spectator costs this process a few descriptors (both ends of its
  // connection, the test client's event loop): some get in before the reserve.
  settings.descriptorLimit = openDescriptors() + 100;
  start(settings);
  int admitted = 0, result = 1;
  for (int n = 0; n < 100 && result == 1; ++n) {
    result = watch("w" + std::to_string(n));
    admitted += result == 1;
  }
  EXPECT_EQ(result, 2) << "spectators were let into the reserve";
  EXPECT_GT(admitted, 5);
  EXPECT_TRUE(server->logContains("keeps its last descriptors for players"));
  for (const char* player : {"bob", "carol"}) {
    TestClient client(server->gamePort());
    auto login = client.login(server->lobbyPort(), player);
    ASSERT_TRUE(login) << player;
    EXPECT_EQ((*login)[15], 1) << player << " finds a descriptor";
  }
}

}  // namespace
}  // namespace velmora::testing
