// Reconnection and connect again over loopback against a real server with a
// real SQLite file: a connection cut in the middle of a round, the seat held
// meanwhile, the reconnect login sent exactly the packets it missed, and the
// refusals.
#include <gtest/gtest.h>

#include "passing_player.h"
#include "server_fixture.h"
#include "wire/text.h"

namespace velmora::testing {
namespace {

// One human at a table; the test keeps its code for the reconnect login.
struct Seated {
  std::unique_ptr<TestClient> client;
  PassingPlayer player;
  std::string code;
};

Seated seat(RunningServer& server, const std::string& account) {
  Seated s;
  s.client = std::make_unique<TestClient>(server.gamePort());
  s.player.client = s.client.get();
  s.code = seatCode(server.lobbyPort(), account);
  s.client->send(loginPacket(account, s.code));
  auto result = s.client->waitFor(18);
  EXPECT_TRUE(result && (*result)[15] == 1);
  return s;
}

// Seats `account` with two bots and starts the round once the bots are ready.
Seated startAgainstBots(RunningServer& server, const std::string& account) {
  Seated s = seat(server, account);
  int seats = 0, ready = 0;
  s.player.playUntil([&] {
    const Packet& last = s.client->history.back();
    if (last.command() == 20) ++seats;
    if (last.command() == 23) ++ready;
    return seats == 3 && ready == 2;
  });
  s.player.pressStart();
  return s;
}

// Cuts the connection after `count` packets of play (command 6) and logs in
// again at once with the tag of the last packet handled.
std::optional<Packet> cutAndReconnect(RunningServer& server, Seated& s, const std::string& account, int count) {
  int plays = 0;
  EXPECT_TRUE(s.player.playUntil([&] { return s.client->history.back().command() == 6 && ++plays == count; }));
  const std::uint16_t tag = tagOf(s.client->history.back());
  s.client->close();
  auto history = std::move(s.client->history);
  s.client = std::make_unique<TestClient>(server.gamePort());
  s.client->history = std::move(history);
  s.player.client = s.client.get();
  s.client->send(reconnectLogin(account, s.code, tag));
  return s.client->waitFor(29);
}

bool waitForLog(RunningServer& server, const std::string& text) {
  for (int i = 0; i < 300 && !server.logContains(text); ++i) std::this_thread::sleep_for(10ms);
  return server.logContains(text);
}

std::size_t heldSeats(RunningServer& server) {
  std::size_t held = 0;
  server.onLoop([&](server::Server& s) { held = s.heldSeatCount(); });
  return held;
}

TEST(Reconnection, TheReconnectLoginGetsExactlyWhatANeverCutConnectionSaw) {
  std::vector<Packet> uncut;
  {
    TempDir dir;
    RunningServer server(testSettings(), dir.path());
    Seated alice = startAgainstBots(server, "alice");
    ASSERT_TRUE(alice.player.playUntilSettled());
    uncut = alice.client->history;
  }
  TempDir dir;
  RunningServer server(testSettings(), dir.path());
  Seated alice = startAgainstBots(server, "alice");
  auto answer = cutAndReconnect(server, alice, "alice", 4);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[15], 1);
  std::vector<Packet> seen = alice.client->history;
  std::erase_if(seen, [](const Packet& p) { return p.command() == 29; });
  alice.client->history = seen;
  ASSERT_TRUE(alice.player.playUntilSettled());
  seen = alice.client->history;
  std::erase_if(seen, [](const Packet& p) { return p.command() == 29; });

  ASSERT_EQ(seen.size(), uncut.size()) << "no packet lost, none doubled";
  for (std::size_t k = 0; k < seen.size(); ++k) {
    EXPECT_EQ(untagged(seen[k]), untagged(uncut[k])) << "packet " << k;
    if (k > 0) {
      EXPECT_EQ(tagOf(seen[k]), static_cast<std::uint16_t>(tagOf(seen[k - 1]) + 1)) << "packet " << k;
    }
  }
  EXPECT_TRUE(server.logContains("alice lost the connection during a round"));
  EXPECT_TRUE(server.logContains("alice reconnected"));
}

struct TwoHumans : ::testing::Test {
  explicit TwoHumans(int holdSeconds = 90) {
    auto settings = testSettings();
    settings.reconnectHoldSeconds = holdSeconds;
    settings.table.botFillMs = 300;  // the second human sits before the bot comes
    server = std::make_unique<RunningServer>(settings, dir.path());
    alice = seat(*server, "alice");
    bob = seat(*server, "bob");
    // Both hear of all three seats and of the bot's ready mark, then start.
    for (Seated* s : {&alice, &bob}) {
      int seats = 0;
      s->player.playUntil([&] { return (s->client->history.back().command() == 20 && ++seats == 3); });
      s->client->waitFor(23);
      s->player.pressStart();
    }
    // The round runs once the deal reaches both.
    for (Seated* s : {&alice, &bob}) s->player.playUntil([&] { return s->client->history.back().command() == 1; });
  }

  // Cuts alice's connection; the server notices.
  std::uint16_t cutAlice() {
    const std::uint16_t tag = tagOf(alice.client->history.back());
    alice.client->close();
    EXPECT_TRUE(waitForLog(*server, "alice lost the connection during a round"));
    return tag;
  }

  std::optional<Packet> reconnect(const std::string& account, const std::string& code, std::uint16_t tag) {
    alice.client = std::make_unique<TestClient>(server->gamePort());
    alice.player.client = alice.client.get();
    alice.client->send(reconnectLogin(account, code, tag));
    return alice.client->waitFor(29);
  }

  // Everything bob is sent within `span`, answered as a passing player.
  std::vector<Packet> bobHears(std::chrono::milliseconds span) {
    std::vector<Packet> heard;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
      auto p = bob.client->receive(20ms);
      if (!p) continue;
      heard.push_back(*p);
      bob.player.handle(*p);
    }
    return heard;
  }

  TempDir dir;
  std::unique_ptr<RunningServer> server;
  Seated alice, bob;
};

bool hasDeparture(const std::vector<Packet>& packets) {
  return std::any_of(packets.begin(), packets.end(), [](const Packet& p) { return p.command() == 16 || p.command() == 21; });
}

TEST_F(TwoHumans, TheSeatIsHeldWhileThePlayerIsGoneAndGivenBack) {
  const std::uint16_t tag = cutAlice();
  EXPECT_EQ(heldSeats(*server), 1u);
  EXPECT_FALSE(hasDeparture(bobHears(300ms))) << "the others see nothing of the loss";
  auto answer = reconnect("alice", alice.code, tag);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[15], 1);
  EXPECT_EQ(heldSeats(*server), 0u);
  // Both play on to the settlement: the round went on.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while ((!alice.player.settlement || !bob.player.settlement) && std::chrono::steady_clock::now() < deadline) {
    if (auto p = alice.client->receive(20ms)) alice.player.handle(*p);
    if (auto p = bob.client->receive(20ms)) bob.player.handle(*p);
  }
  ASSERT_TRUE(alice.player.settlement);
  ASSERT_TRUE(bob.player.settlement);
  EXPECT_EQ(untagged(*alice.player.settlement)[8], untagged(*bob.player.settlement)[8]) << "the same round";
}

TEST_F(TwoHumans, AReconnectFromAnotherAccountOrWithAnotherCodeIsRefused) {
  const std::uint16_t tag = cutAlice();
  struct Case {
    std::string account, code;
    std::uint8_t result;
  };
  const Case cases[] = {
      {"bob", alice.code, 3},                   // another player's seat
      {"alice", bob.code, 3},                   // another code
      {"zed", alice.code, 2},                   // nobody's seat is held
      {"alice", alice.code.substr(1), 3},
  };
  for (const Case& c : cases) {
    auto answer = reconnect(c.account, c.code, tag);
    ASSERT_TRUE(answer) << c.account;
    EXPECT_EQ((*answer)[15], c.result) << c.account;
    EXPECT_TRUE(alice.client->waitForClose()) << "the connection closes after the refusal";
  }
  EXPECT_EQ(heldSeats(*server), 1u) << "refusals do not give the seat up";
  auto answer = reconnect("alice", alice.code, tag);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[15], 1);
}

TEST_F(TwoHumans, AReconnectAfterTheRoundEndedIsRefused) {
  const std::uint16_t tag = cutAlice();
  // Bob leaves: the round ends for the table, and alice, away, leaves it too.
  Packet leave = Packet::withCommand(16, static_cast<std::uint8_t>(bob.player.ownMask));
  bob.client->send(leave);
  ASSERT_TRUE(waitForLog(*server, "alice was away when the round ended"));
  auto answer = reconnect("alice", alice.code, tag);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[15], 2);
  EXPECT_TRUE(alice.client->waitForClose());
  EXPECT_EQ(heldSeats(*server), 0u);
}

TEST_F(TwoHumans, ATagThatWasNeverSentIsRefusedAndTheSeatGivenUp) {
  const std::uint16_t tag = cutAlice();
  auto answer = reconnect("alice", alice.code, static_cast<std::uint16_t>(tag + 500));
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[15], 4);
  auto departure = bob.client->waitFor(16, [&](const Packet& p) { return p[15] == 1; });
  ASSERT_TRUE(departure) << "the round ends for the others as if alice had left";
  EXPECT_EQ((*departure)[6], alice.player.ownMask);
  EXPECT_EQ(reconnect("alice", alice.code, tag).value()[15], 2);
}

struct ShortHold : TwoHumans {
  ShortHold() : TwoHumans(1) {}
};

TEST_F(ShortHold, WhenTheHoldRunsOutThePlayerLeavesAsDuringARound) {
  const std::uint16_t tag = cutAlice();
  auto departure = bob.client->waitFor(16, [](const Packet& p) { return p[15] == 1; }, 5s);
  ASSERT_TRUE(departure);
  EXPECT_EQ((*departure)[6], alice.player.ownMask);
  EXPECT_TRUE(server->logContains("alice did not come back"));
  EXPECT_EQ(reconnect("alice", alice.code, tag).value()[15], 2);
}

// ---- connect again ----------------------------------------------------------

struct ConnectAgain : ::testing::Test {
  ConnectAgain() : server(testSettings(), dir.path()) {}

  // Sits alice down and lets her table close for her (she leaves between rounds).
  void sitAndLeave() {
    Seated s = seat(server, "alice");
    code = s.code;
    auto own = s.client->waitFor(20);
    ASSERT_TRUE(own);
    lastTag = tagOf(*own);
    Packet leave = Packet::withCommand(16, (*own)[6]);
    s.client->send(leave);
    EXPECT_TRUE(s.client->waitForClose());
    for (int i = 0; i < 300 && onlineAlice(); ++i) std::this_thread::sleep_for(10ms);
  }

  bool onlineAlice() {
    bool online = false;
    server.onLoop([&](server::Server& s) { online = s.linkOf("alice") != nullptr; });
    return online;
  }

  // The login result (command 18) or reconnection status (29) of one login.
  std::optional<Packet> login(const Packet& packet) {
    clients.push_back(std::make_unique<TestClient>(server.gamePort()));
    clients.back()->send(packet);
    return clients.back()->receive();
  }

  TempDir dir;
  RunningServer server;
  std::string code;
  std::uint16_t lastTag = 0;
  std::vector<std::unique_ptr<TestClient>> clients;
};

TEST_F(ConnectAgain, TheLastCodeIsGoodOnceMoreForItsAccountWithinTheWindow) {
  sitAndLeave();
  auto other = login(loginPacket("bob", code));
  ASSERT_TRUE(other);
  EXPECT_EQ((*other)[15], 3) << "another account";
  auto again = login(loginPacket("alice", code));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->command(), 18);
  EXPECT_EQ((*again)[15], 1) << "the lobby's connect again";
  EXPECT_TRUE(clients.back()->waitFor(20)) << "seated again";
  auto twice = login(loginPacket("alice", code));
  ASSERT_TRUE(twice);
  EXPECT_EQ((*twice)[15], 3) << "only once";
}

TEST_F(ConnectAgain, ServesOneConnectAgainHoweverOftenItsTableCloses) {
  sitAndLeave();
  auto again = login(loginPacket("alice", code));
  ASSERT_TRUE(again);
  ASSERT_EQ((*again)[15], 1) << "the lobby's connect again";
  auto own = clients.back()->waitFor(20);
  ASSERT_TRUE(own) << "seated again";
  // Her table closes once more: the code it was opened with has served.
  clients.back()->send(Packet::withCommand(16, (*own)[6]));
  EXPECT_TRUE(clients.back()->waitForClose());
  for (int i = 0; i < 300 && onlineAlice(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(onlineAlice());
  auto third = login(loginPacket("alice", code));
  ASSERT_TRUE(third);
  EXPECT_EQ((*third)[15], 3) << "a second connect again with the same code";
  // A fresh seat code starts afresh: its own table's close allows one more.
  Seated s = seat(server, "alice");
  ASSERT_TRUE(s.client->waitFor(20));
}

TEST_F(ConnectAgain, IsRefusedOutsideTheWindow) {
  sitAndLeave();
  server.advanceClock(61s);
  auto late = login(loginPacket("alice", code));
  ASSERT_TRUE(late);
  EXPECT_EQ((*late)[15], 3);
}

TEST_F(ConnectAgain, AcceptsTheLoginPacketOfAClientThatOnceReconnected) {
  sitAndLeave();
  // A tag its table never sent: a client still reconnecting to a round it
  // never saw end is told that there is no seat to come back to.
  auto unseen = login(reconnectLogin("alice", code, static_cast<std::uint16_t>(lastTag + 1000)));
  ASSERT_TRUE(unseen);
  EXPECT_EQ(unseen->command(), 29);
  EXPECT_EQ((*unseen)[15], 2);
  auto again = login(reconnectLogin("alice", code, lastTag));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->command(), 18) << "a login, not a reconnection";
  EXPECT_EQ((*again)[15], 1);
}

}  // namespace
}  // namespace velmora::testing
