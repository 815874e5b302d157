// Login with one-time codes and the seat packets, over loopback against a
// real server and a real SQLite file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server_fixture.h"
#include "test_client.h"
#include "wire/byte_order.h"
#include "wire/text.h"

namespace velmora::testing {
namespace {

// Each test gets its own server and data folder; missedTurnLimit 4 and turnClockSeconds 25 are
// chosen so they can be recognised in bytes 9 and 11 of the login result, and advert1 in its text
// field.
class LoginTest : public ::testing::Test {
 protected:
  LoginTest() {
    auto settings = testSettings();
    settings.table.botFillMs = 60'000;  // keep bots away: these tests seat humans only
    settings.table.missedTurnLimit = 4;
    settings.table.turnClockSeconds = 25;
    settings.advert1 = "http://example.invalid/a";
    server = std::make_unique<RunningServer>(settings, dir.path());
  }
  TempDir dir;
  std::unique_ptr<RunningServer> server;
};

// A code of at least 16 characters is accepted with byte 15 equal to 1; every log line is then
// scanned to show the code itself is never logged, only the login.
TEST_F(LoginTest, GoodCodeIsAcceptedWithTheTableSettings) {
  TestClient client(server->gamePort());
  const std::string code = seatCode(server->lobbyPort(), "alice");
  ASSERT_GE(code.size(), 16u);
  client.send(loginPacket("alice", code));
  auto result = client.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
  EXPECT_EQ((*result)[9], 4);
  EXPECT_EQ((*result)[11], 25);
  EXPECT_EQ(wire::readSingleByteText(*result, wire::Field{16, 100}), "http://example.invalid/a");
  EXPECT_TRUE(server->logContains("login alice"));
  for (const auto& line : server->logLines()) EXPECT_EQ(line.find(code), std::string::npos) << line;
}

// Every case expects result 3 and a closed connection: "wrong" appends a character to a real code,
// "empty" has a code issued but sends an empty one, "never issued" sends a code the server did not
// give, "expired" waits 61 s on the test clock after issuing.
TEST_F(LoginTest, BadCodesAreRefusedAndTheConnectionCloses) {
  struct Case {
    const char* name;
    std::function<std::string(RunningServer&)> code;  // the code the client sends
  };
  const Case cases[] = {
      {"wrong", [](RunningServer& s) { return seatCode(s.lobbyPort(), "bob") + "x"; }},
      {"empty", [](RunningServer& s) { seatCode(s.lobbyPort(), "bob"); return std::string(); }},
      {"never issued", [](RunningServer&) { return std::string("AAAAAAAAAAAAAAAAAAAAAAAA"); }},
      {"expired",
       [](RunningServer& s) {
         auto code = seatCode(s.lobbyPort(), "bob");
         s.advanceClock(std::chrono::seconds(61));
         return code;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestClient client(server->gamePort());
    client.send(loginPacket("bob", c.code(*server)));
    auto result = client.waitFor(18);
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)[15], 3);
    EXPECT_TRUE(client.waitForClose());
  }
}

// Names starting "bot-", empty names, 17 characters and spaces are refused, while 16 characters
// with underscores pass, so the length limit sits between 16 and 17.
TEST_F(LoginTest, TheLobbyApiRefusesBadNamesAndBotNames) {
  EXPECT_TRUE(seatCode(server->lobbyPort(), "bot-1").empty());
  EXPECT_TRUE(seatCode(server->lobbyPort(), "").empty());
  EXPECT_TRUE(seatCode(server->lobbyPort(), "seventeen-letters").empty());
  EXPECT_TRUE(seatCode(server->lobbyPort(), "a b").empty());
  EXPECT_FALSE(seatCode(server->lobbyPort(), "sixteen_letters_").empty());
}

// The coin check is made both when the seat is requested and again at login, so a code issued
// while dora still had coins does not get past it.
TEST_F(LoginTest, AnAccountBelowTheMinimumCoinsGetsNoSeat) {
  const std::string earlier = seatCode(server->lobbyPort(), "dora");
  ASSERT_FALSE(earlier.empty());
  // The amount passed to refillCoins is run through the server's store; this test uses 0 and then
  // 1 to sit below and at the minimum.
  auto setCoins = [&](std::int64_t coins) {
    server->inStore<bool>([&](server::AccountStore& a) {
      a.refillCoins("dora", coins);
      return true;
    });
  };
  const std::string request = nlohmann::json{{"account", "dora"}, {"password", passwordOf("dora")}}.dump();
  setCoins(0);  // the settlement took her last coin
  const SeatReply refused = requestSeat(server->lobbyPort(), request);
  EXPECT_EQ(refused.status, 403);
  EXPECT_NE(refused.body.find("not enough coins"), std::string::npos) << refused.body;
  EXPECT_EQ(refused.body.find("\"code\""), std::string::npos);

  // The code she was given before slips through to the login: refused there too.
  TestClient client(server->gamePort());
  client.send(loginPacket("dora", earlier));
  auto result = client.waitFor(18);
  ASSERT_TRUE(result);
  // Result 2 here, not 3: the code itself is valid, and the refusal is for the account.
  EXPECT_EQ((*result)[15], 2);
  EXPECT_TRUE(client.waitForClose());
  EXPECT_TRUE(server->logContains("login refused for 'dora': not enough coins"));
  // Runs on the server's loop so reading the link table does not race the server thread.
  server->onLoop([](server::Server& s) { EXPECT_EQ(s.linkOf("dora"), nullptr); });

  setCoins(1);  // the minimum itself is enough
  EXPECT_EQ(requestSeat(server->lobbyPort(), request).status, 200);
}

// Reusing a code that already logged in is answered like a bad code, with result 3.
TEST_F(LoginTest, ACodeWorksOnce) {
  // (Once its table has closed, the lobby's "connect again" may use it once
  // more: see reconnection_test.cpp.)
  const std::string code = seatCode(server->lobbyPort(), "carol");
  TestClient first(server->gamePort());
  first.send(loginPacket("carol", code));
  auto firstResult = first.waitFor(18);
  ASSERT_TRUE(firstResult);
  EXPECT_EQ((*firstResult)[15], 1);
  TestClient again(server->gamePort());
  again.send(loginPacket("carol", code));
  auto result = again.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 3);
  EXPECT_TRUE(again.waitForClose());
}

// A failed guess for dave still gets an answer, and the code issued before it keeps working, so
// wrong attempts do not consume the real code.
TEST_F(LoginTest, AWrongGuessDoesNotBurnTheGoodCode) {
  const std::string code = seatCode(server->lobbyPort(), "dave");
  TestClient guesser(server->gamePort());
  guesser.send(loginPacket("dave", "guess"));
  ASSERT_TRUE(guesser.waitFor(18));
  TestClient owner(server->gamePort());
  owner.send(loginPacket("dave", code));
  auto result = owner.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
}

TEST_F(LoginTest, AReconnectLoginIsRefusedWithCommand29) {
  TestClient client(server->gamePort());
  Packet reconnect = loginPacket("erin", seatCode(server->lobbyPort(), "erin"));
  // Byte 4 holds the command; 28 turns the login into a reconnect login, which the server answers
  // with command 29 and then closes.
  reconnect[4] = 28;
  client.send(reconnect);
  auto result = client.waitFor(29);
  ASSERT_TRUE(result);
  EXPECT_NE((*result)[15], 1);
  EXPECT_TRUE(client.waitForClose());
}

// Command 24 sent without a login first gets no answer; the connection is simply closed.
TEST_F(LoginTest, APacketBeforeTheLoginEndsTheConnection) {
  TestClient client(server->gamePort());
  client.send(Packet::withCommand(24));
  EXPECT_TRUE(client.waitForClose());
}

// wanda presses start (command 16, sub-command 1) and gets the ready mark; sid only logs in. After
// 61 s on the test clock sid is closed, and wanda gets command 21 but stays connected.
TEST_F(LoginTest, SilentConnectionsAreClosedUnlessTheyWaitForOthers) {
  TestClient waiting(server->gamePort());
  ASSERT_TRUE(waiting.login(server->lobbyPort(), "wanda"));
  Packet start = Packet::withCommand(16);
  start.setSubCommand(1);
  waiting.send(start);
  ASSERT_TRUE(waiting.waitFor(23)) << "ready mark";
  TestClient silent(server->gamePort());
  ASSERT_TRUE(silent.login(server->lobbyPort(), "sid"));
  server->advanceClock(std::chrono::seconds(61));
  EXPECT_TRUE(silent.waitForClose());
  EXPECT_TRUE(waiting.waitFor(21)) << "the silent player's departure is announced";
  EXPECT_FALSE(waiting.waitForClose(1500ms)) << "a ready player waiting for others stays";
}

// Three humans at one table: each must receive exactly three command-20 seat packets, one
// describing each player, itself included.
TEST_F(LoginTest, EverySeatedPlayerGetsOneSeatPacketPerPlayer) {
  const std::vector<std::string> names = {"ann", "ben", "cat"};
  std::vector<std::unique_ptr<TestClient>> clients;
  for (const auto& name : names) {
    clients.push_back(std::make_unique<TestClient>(server->gamePort()));
    auto result = clients.back()->login(server->lobbyPort(), name);
    ASSERT_TRUE(result);
    ASSERT_EQ((*result)[15], 1);
  }
  for (std::size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(names[i]);
    std::set<std::string> described;
    int ownMask = -1;
    for (int k = 0; k < 3; ++k) {
      auto seat = clients[i]->waitFor(20);
      ASSERT_TRUE(seat);
      const auto& p = *seat;
      const std::string name = wire::readSingleByteText(p, wire::Field{168, 16});
      described.insert(name);
      if (ownMask < 0) ownMask = p[6];
      // The receiver's own mask is taken from the first seat packet and must repeat in all three.
      EXPECT_EQ(p[6], ownMask) << "byte 6 is always the receiver's own seat";
      const int describedMask = p[226];
      // Byte 226 is the described player's seat as one bit, 1, 2 or 4; the player's own
      // description must carry its own mask.
      EXPECT_TRUE(describedMask == 1 || describedMask == 2 || describedMask == 4);
      EXPECT_EQ(wire::readDoubleByteText(p, wire::Field{16, 32}), name) << "a new account's nickname is its name";
      EXPECT_EQ(wire::readSingleByteText(p, wire::Field{48, 16}), "m1");
      EXPECT_EQ(wire::u32le(p, 152), 1u) << "one login so far";
      EXPECT_EQ(wire::readLE<std::uint64_t>(p, 96).value(), 10000u) << "the start grant";
      EXPECT_EQ(wire::readDoubleByteText(p, wire::Field{112, 16}), "第一级");
      EXPECT_FALSE(wire::readDoubleByteText(p, wire::Field{184, 24}).empty());
      if (name == names[i]) EXPECT_EQ(describedMask, ownMask);
    }
    EXPECT_EQ(described, std::set<std::string>(names.begin(), names.end()));
    const auto& seen = clients[i]->history;
    for (std::size_t k = 1; k < seen.size(); ++k) {
      // The tag is bytes 260-261 little-endian; each packet's tag is one more than the last modulo
      // 65536, so 0xFFFF is followed by 0.
      const int tag = seen[k][260] | (seen[k][261] << 8), before = seen[k - 1][260] | (seen[k - 1][261] << 8);
      EXPECT_EQ(tag, (before + 1) & 0xFFFF) << "each packet numbered one more than the one before";
    }
  }
}

}  // namespace
}  // namespace velmora::testing
