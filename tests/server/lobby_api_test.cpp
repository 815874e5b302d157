// The lobby API: passwords (set by the first request, checked afterwards,
// wrong ones rate-limited), its refusals, the address it hands out, and a
// trickle of slow clients that must not lock everybody else out.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/store/passwords.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// Leaves the password key out entirely for nullopt, so the refusal cases can tell a missing field
// from an empty string.
std::string seatBody(const std::string& account, const std::optional<std::string>& password) {
  nlohmann::json body{{"account", account}};
  if (password) body["password"] = *password;
  return body.dump();
}

// A refusal is a 4xx with a JSON error and never a code.
void expectRefused(const SeatReply& reply, int status, const std::string& errorPart) {
  EXPECT_EQ(reply.status, status) << reply.body;
  // Parsing with exceptions off yields a discarded value instead of throwing, so a body that is
  // not JSON fails the is_object assertion rather than aborting the test.
  auto body = nlohmann::json::parse(reply.body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << reply.body;
  EXPECT_FALSE(body.contains("code")) << reply.body;
  ASSERT_TRUE(body.contains("error"));
  EXPECT_NE(body["error"].get<std::string>().find(errorPart), std::string::npos) << reply.body;
}

class LobbyApiTest : public ::testing::Test {
 protected:
  // Settings are taken by value so a test can lower limits before the server starts on the
  // fixture's temporary directory.
  void startServer(server::ServerSettings settings = testSettings()) {
    server = std::make_unique<RunningServer>(settings, dir.path());
  }
  TempDir dir;
  std::unique_ptr<RunningServer> server;
};

TEST_F(LobbyApiTest, AnAccountIsCreatedOnceAndSeatedWithItsPassword) {
  startServer();
  const auto port = server->lobbyPort();
  const std::string password = "correct horse";
  // A seat for a name nobody created fails exactly like a wrong password,
  // and creates nothing.
  const SeatReply unknown = requestSeat(port, seatBody("alice", password));
  expectRefused(unknown, 403, "wrong account or password");
  // The refused seat must not have created the account as a side effect.
  EXPECT_FALSE(server->inStore<bool>([](server::AccountStore& a) { return a.find("alice").has_value(); }));

  auto created = postJson(port, "/api/account", seatBody("alice", password));
  EXPECT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(nlohmann::json::parse(created.body, nullptr, false), (nlohmann::json{{"account", "alice"}}));
  expectRefused(postJson(port, "/api/account", seatBody("alice", "another password")), 409, "exists");
  EXPECT_FALSE(seatCode(port, "alice", password).empty()) << "the password it was created with";
  const SeatReply wrong = requestSeat(port, seatBody("alice", "wrong horse"));
  expectRefused(wrong, 403, "wrong account or password");
  // Equal bodies mean the reply for an unknown account and for a wrong password cannot be told
  // apart, so a seat request does not reveal which names exist.
  EXPECT_EQ(wrong.body, unknown.body);

  struct Case {
    const char* path;
    std::string body;
    int status;
    const char* errorPart;
  };
  // Password lengths are probed just outside each end of 8..128, with 5 and 129 characters; the
  // truncated body checks that a parse error comes back as a 400 with a message.
  const Case refusals[] = {
      {"/api/seat", seatBody("alice", std::nullopt), 400, "password"},
      {"/api/seat", seatBody("alice", ""), 400, "password"},
      {"/api/account", seatBody("newbie", "short"), 400, "8..128"},
      {"/api/account", seatBody("newbie", std::string(129, 'x')), 400, "8..128"},
      {"/api/account", seatBody("bot-7", "a good password"), 403, "server's bots"},
      {"/api/account", seatBody("a b", "a good password"), 400, "letters"},
      {"/api/account", "{\"account\":", 400, "expected"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(std::string(c.path) + " " + c.body);
    expectRefused(postJson(port, c.path, c.body), c.status, c.errorPart);
  }
  // None of the newbie attempts may have created the account, even those refused only for the
  // password.
  EXPECT_FALSE(server->inStore<bool>([](server::AccountStore& a) { return a.find("newbie").has_value(); }));

  // The code of a seat with the right password logs in.
  TestClient client(server->gamePort());
  // The login reply is awaited as command 18, and the test expects its byte 15 to be 1 for a code
  // issued to the right password.
  client.send(loginPacket("alice", seatCode(port, "alice", password)));
  auto result = client.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);

  // Neither the right password nor a wrong guess may appear in any log line.
  for (const auto& line : server->logLines()) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    EXPECT_EQ(line.find("wrong horse"), std::string::npos) << line;
  }
  // Only a salted argon2id hash is stored.
  server->onLoop([&](server::Server& s) {
    // The hash is read through the store's call on the server's loop; it must carry the argon2id
    // prefix and must not contain the plain password.
    auto stored = s.store()
                      .call<std::optional<std::string>>([](server::AccountStore& a) { return a.passwordHash("alice"); })
                      .get();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rfind("$argon2id$", 0), 0u) << *stored;
    EXPECT_EQ(stored->find(password), std::string::npos);
  });
}

TEST_F(LobbyApiTest, WrongPasswordsAreLimitedPerAccountAndPerAddress) {
  auto settings = testSettings();
  settings.failedPasswordsPerAccount = 3;
  settings.failedPasswordsPerAddress = 5;
  startServer(settings);
  const auto port = server->lobbyPort();
  for (const char* name : {"amy", "bea", "cid"}) ASSERT_FALSE(seatCode(port, name).empty());

  // These three guesses use up amy's three tries and also count as three of the address's five
  // failures.
  for (int i = 0; i < 3; ++i) expectRefused(requestSeat(port, seatBody("amy", "wrong-guess-" + std::to_string(i))), 403, "wrong");
  // Even the right password waits once the account's tries are used up.
  expectRefused(requestSeat(port, seatBody("amy", passwordOf("amy"))), 429, "too many");
  // The address has only three failures so far, below its five, so bea is still seated.
  EXPECT_FALSE(seatCode(port, "bea").empty()) << "another account is not held back by amy's guesses";

  // Two more wrong guesses against bea use up the address's five.
  for (int i = 0; i < 2; ++i) expectRefused(requestSeat(port, seatBody("bea", "wrong-guess-" + std::to_string(i))), 403, "wrong");
  // cid has no failures of its own, so this 429 comes from the address limit alone: 3 guesses on
  // amy plus 2 on bea make 5.
  expectRefused(requestSeat(port, seatBody("cid", passwordOf("cid"))), 429, "too many");

  // advanceClock moves the server's clock rather than waiting, so the limit's window is crossed
  // without sleeping.
  server->advanceClock(std::chrono::seconds(61));
  EXPECT_FALSE(seatCode(port, "amy").empty()) << "the window has passed";
}

TEST_F(LobbyApiTest, NewAccountsAreLimitedPerAddressAndInTotal) {
  auto settings = testSettings();
  settings.newAccountsPerAddressPerHour = 3;
  settings.newAccountsPerMinute = 5;
  startServer(settings);
  const auto port = server->lobbyPort();
  auto create = [&](const std::string& name, const std::string& from) {
    return postJson(port, "/api/account", seatBody(name, passwordOf(name)), from);
  };
  for (const char* name : {"a1", "a2", "a3"}) EXPECT_EQ(create(name, "127.0.0.1").status, 201) << name;
  expectRefused(create("a4", "127.0.0.1"), 429, "from your address");
  EXPECT_EQ(create("a1", "127.0.0.1").status, 409) << "an existing name is not counted against the address";
  for (const char* name : {"b1", "b2"}) EXPECT_EQ(create(name, "127.0.0.2").status, 201) << name;
  expectRefused(create("c1", "127.0.0.3"), 429, "in the last minute");
  // Neither refused name may exist in the store.
  EXPECT_FALSE(server->inStore<bool>([](server::AccountStore& a) { return a.find("a4") || a.find("c1"); }));

  server->advanceClock(std::chrono::seconds(61));
  EXPECT_EQ(create("c1", "127.0.0.3").status, 201) << "the minute has passed";
  expectRefused(create("a4", "127.0.0.1"), 429, "from your address");
  server->advanceClock(std::chrono::minutes(60));
  EXPECT_EQ(create("a4", "127.0.0.1").status, 201) << "the hour has passed";
}

TEST_F(LobbyApiTest, MeAnswersTheAccountsProfileForItsPassword) {
  startServer();
  const auto port = server->lobbyPort();
  ASSERT_EQ(createAccount(port, "dora", passwordOf("dora")), 201);
  auto me = postJson(port, "/api/me", seatBody("dora", passwordOf("dora")));
  ASSERT_EQ(me.status, 200) << me.body;
  auto body = nlohmann::json::parse(me.body, nullptr, false);
  // Whole-object equality also asserts there are no extra fields: a new account starts with 10000
  // coins, level 1, no rounds or wins, and its name as nickname.
  EXPECT_EQ(body, (nlohmann::json{{"account", "dora"}, {"nickname", "dora"}, {"coins", 10000}, {"level", 1},
                                  {"rounds", 0}, {"wins", 0}}));
  // A wrong password and an unknown account give the same refusal here too.
  expectRefused(postJson(port, "/api/me", seatBody("dora", "not doras password")), 403, "wrong account or password");
  expectRefused(postJson(port, "/api/me", seatBody("nobody", "some password")), 403, "wrong account or password");
}

TEST_F(LobbyApiTest, BotNamesAreRefusedWithTheReason) {
  startServer();
  // The seat endpoint applies the same name checks as account creation, with the same statuses.
  expectRefused(requestSeat(server->lobbyPort(), seatBody("bot-1", "a good password")), 403, "server's bots");
  expectRefused(requestSeat(server->lobbyPort(), seatBody("a b", "a good password")), 400, "letters");
}

TEST_F(LobbyApiTest, TheAnswerNamesThePublicHost) {
  struct Case {
    std::string listen, publicHost, expected;
  };
  // A wildcard listen address, IPv4 or IPv6, falls back to loopback; a configured publicHost wins
  // over the listen address; a specific listen address is handed out as is.
  const Case cases[] = {
      {"127.0.0.1", "", "127.0.0.1"},
      {"192.0.2.7", "", "192.0.2.7"},
      {"0.0.0.0", "", "127.0.0.1"},
      {"::", "", "127.0.0.1"},
      {"0.0.0.0", "game.example.net", "game.example.net"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listen + " " + c.publicHost);
    auto settings = testSettings();
    settings.dataDir = dir.path().string();
    settings.listenHost = c.listen;
    settings.publicHost = c.publicHost;
    asio::io_context io;
    // A server that is constructed but never started is enough to ask for publicHost; its log
    // callback discards every line.
    server::Server unstarted(io, settings, [](const std::string&) {});
    EXPECT_EQ(unstarted.publicHost(), c.expected);
  }
  // And the answer carries it.
  startServer();
  ASSERT_EQ(createAccount(server->lobbyPort(), "alice", passwordOf("alice")), 201);
  auto reply = requestSeat(server->lobbyPort(), seatBody("alice", passwordOf("alice")));
  ASSERT_EQ(reply.status, 200);
  // With the default test settings the seat answer must name loopback.
  EXPECT_EQ(nlohmann::json::parse(reply.body)["host"], "127.0.0.1");
}

TEST_F(LobbyApiTest, SlowClientsDoNotLockOutTheLobby) {
  startServer();
  const auto port = server->lobbyPort();
  // Clients trickle a request in, one header line every 2 s: a waiting
  // connection holds no worker.
  std::atomic<bool> done{false};
  std::atomic<int> started{0};
  std::vector<std::thread> slow;
  // Twelve connections each write one of four lines every 2 s, sleeping in 100 ms steps so that
  // done ends them without waiting out the full 8 s.
  for (int i = 0; i < 12; ++i) {
    slow.emplace_back([&, port] {
      asio::io_context io;
      asio::ip::tcp::socket socket(io);
      std::error_code ec;
      socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
      const std::string lines[] = {"POST /api/seat HTTP/1.1\r\n", "Host: x\r\n", "X-Slow: 1\r\n", "X-Slow: 2\r\n"};
      for (const auto& line : lines) {
        asio::write(socket, asio::buffer(line), ec);
        // started counts a thread only once its request line is written, so the main thread waits
        // until all twelve hold an open request.
        if (&line == &lines[0]) ++started;
        for (int t = 0; t < 20 && !done; ++t) std::this_thread::sleep_for(100ms);
        if (done) break;
      }
    });
  }
  while (started < 12) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(300ms);  // the lobby has taken them in
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(seatCode(port, "alice").empty()) << "the lobby answered while the slow clients trickled";
  // The seat must finish within 2 s, the gap between a slow client's lines, so it cannot have
  // waited for a slow client to send its next line.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Each slow thread sees done within one 100 ms step, so the joins return promptly.
  done = true;
  for (auto& t : slow) t.join();
}

}  // namespace
}  // namespace velmora::testing
