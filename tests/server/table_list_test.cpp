// GET /api/tables over loopback: every table with its calling protocol, its
// seats taken by humans and bots and whether a round runs, and nothing about
// the accounts at it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "server/settings.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// Fetches the list once. A transport failure or a non-200 status gives a null json. Parsing with
// exceptions off turns a bad body into a discarded value instead of throwing.
nlohmann::json tableList(std::uint16_t lobbyPort) {
  httplib::Client http("127.0.0.1", lobbyPort);
  http.set_connection_timeout(3);
  http.set_read_timeout(5);
  auto res = http.Get("/api/tables");
  if (!res || res->status != 200) return {};
  return nlohmann::json::parse(res->body, nullptr, false);
}

// Asks again until `done` holds for the list (bots sit down on the loop).
nlohmann::json tableListWhen(std::uint16_t lobbyPort, const std::function<bool(const nlohmann::json&)>& done) {
  nlohmann::json list;
  // Tries up to 100 times, 20 ms apart, which is about two seconds. It returns the last list even
  // if done never held, so the caller's EXPECTs print it.
  for (int i = 0; i < 100; ++i) {
    list = tableList(lobbyPort);
    // The is_object check keeps done from indexing a null or discarded result.
    if (list.is_object() && done(list)) break;
    std::this_thread::sleep_for(20ms);
  }
  return list;
}

Packet startRequest() {
  Packet p = Packet::withCommand(16);
  p.setSubCommand(1);
  return p;
}

TEST(TableList, MixedCallingOpensATableOfEveryProtocolAndTheListFollowsTheirSeatsAndRounds) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.mixedCalling = true;
  RunningServer server(settings, dir.path());

  // The order of names matches the table index i.
  const char* names[] = {"call", "bid", "grab"};
  nlohmann::json list = tableList(server.lobbyPort());
  ASSERT_TRUE(list.is_object() && list["tables"].is_array()) << list.dump();
  // With mixedCalling, one table per calling kind exists before anyone logs in.
  ASSERT_EQ(list["tables"].size(), static_cast<std::size_t>(server::kCallingKinds)) << list.dump();
  for (int i = 0; i < server::kCallingKinds; ++i) {
    const auto& table = list["tables"][i];
    EXPECT_EQ(table["table"], i);
    EXPECT_EQ(table["calling"], names[i]);
    EXPECT_EQ(table["humans"], 0);
    EXPECT_EQ(table["bots"], 0);
    EXPECT_EQ(table["free"], 3);
    EXPECT_EQ(table["round"], false);
  }

  TestClient alice(server.gamePort());
  auto result = alice.login(server.lobbyPort(), "alice");
  // In these tests, byte 15 of the command-18 reply is 1 when the player is seated and 2 when the
  // login is refused.
  ASSERT_TRUE(result && (*result)[15] == 1);
  // The test waits on the bot count because bots sit down after the login, on the server loop.
  list = tableListWhen(server.lobbyPort(), [](const auto& l) { return l["tables"][0]["bots"] == 2; });
  EXPECT_EQ(list["tables"][0]["humans"], 1) << list.dump();
  EXPECT_EQ(list["tables"][0]["bots"], 2) << list.dump();
  EXPECT_EQ(list["tables"][0]["free"], 0) << list.dump();
  EXPECT_EQ(list["tables"][0]["round"], false) << list.dump();
  EXPECT_EQ(list["tables"][1]["humans"], 0) << "the other protocols' tables stay open";

  alice.send(startRequest());
  ASSERT_TRUE(alice.waitFor(1)) << "the deal";
  list = tableList(server.lobbyPort());
  EXPECT_EQ(list["tables"][0]["round"], true) << list.dump();
  // Searches the whole dump, so an account or bot name anywhere in the list fails the test.
  EXPECT_EQ(list.dump().find("alice"), std::string::npos) << "the list names no account";
  EXPECT_EQ(list.dump().find("bot-"), std::string::npos);
}

TEST(TableList, OneProtocolOpensTablesOnlyAsPlayersCome) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.calling = server::CallingKind::ScoreBidding;
  RunningServer server(settings, dir.path());
  // With a single calling kind the list starts empty, and a table appears only once a player
  // arrives.
  EXPECT_EQ(tableList(server.lobbyPort()), nlohmann::json::parse(R"({"tables":[]})"));

  TestClient bob(server.gamePort());
  ASSERT_TRUE(bob.login(server.lobbyPort(), "bob"));
  auto list = tableListWhen(server.lobbyPort(), [](const auto& l) { return l["tables"].size() == 1; });
  ASSERT_EQ(list["tables"].size(), 1u) << list.dump();
  EXPECT_EQ(list["tables"][0]["calling"], "bid");
}

SeatReply seatAt(std::uint16_t lobbyPort, const std::string& account, const nlohmann::json& table) {
  // The status of account creation is ignored, so calling this again for the same account still
  // goes on to the seat request.
  createAccount(lobbyPort, account, passwordOf(account));
  return requestSeat(lobbyPort,
                     nlohmann::json{{"account", account}, {"password", passwordOf(account)}, {"table", table}}.dump());
}

std::string codeOf(const SeatReply& reply) {
  auto body = nlohmann::json::parse(reply.body, nullptr, false);
  // Returns an empty string for a non-200 reply or a body without a code. The callers assert it is
  // non-empty.
  return reply.status == 200 && body.contains("code") ? body["code"].get<std::string>() : "";
}

TEST(TableList, ASeatAtAChosenTableIsThereOrClearlyRefused) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.mixedCalling = true;
  RunningServer server(settings, dir.path());
  const auto api = server.lobbyPort();

  // Table 1, not the first free one, because it was chosen.
  TestClient alice(server.gamePort());
  const std::string aliceCode = codeOf(seatAt(api, "alice", 1));
  ASSERT_FALSE(aliceCode.empty());
  alice.send(loginPacket("alice", aliceCode));
  auto result = alice.waitFor(18);
  ASSERT_TRUE(result && (*result)[15] == 1);
  // Waiting for bots at table 1, not table 0, shows that the chosen table was used.
  auto list = tableListWhen(api, [](const auto& l) { return l["tables"][1]["bots"] == 2; });
  EXPECT_EQ(list["tables"][1]["humans"], 1) << list.dump();
  EXPECT_EQ(list["tables"][0]["humans"], 0) << list.dump();

  struct Refusal {
    nlohmann::json table;
    int status;
    const char* says;
  };
  // Table 1 is full with alice and two bots, so it gets 409. Table 7 does not exist, so it gets
  // 404. A negative number, a string and a fraction each get 400. No refusal may carry a code.
  for (const Refusal& r : {Refusal{1, 409, "no free seat"}, Refusal{7, 404, "no table 7"},
                           Refusal{-1, 400, "table"}, Refusal{"2", 400, "table"}, Refusal{1.5, 400, "table"}}) {
    SeatReply reply = seatAt(api, "bob", r.table);
    EXPECT_EQ(reply.status, r.status) << r.table.dump() << " " << reply.body;
    EXPECT_NE(reply.body.find(r.says), std::string::npos) << reply.body;
    EXPECT_EQ(reply.body.find("code"), std::string::npos) << reply.body;
  }

  // A seat taken between the code and the login: the login is refused
  // ("take your seat again") instead of seating the player elsewhere.
  const std::string carolCode = codeOf(seatAt(api, "carol", 2));
  // Both codes for table 2 are issued before either player logs in, so issuing a code does not
  // hold the seat.
  const std::string daveCode = codeOf(seatAt(api, "dave", 2));
  ASSERT_FALSE(carolCode.empty() || daveCode.empty());
  TestClient dave(server.gamePort());
  dave.send(loginPacket("dave", daveCode));
  ASSERT_TRUE(dave.waitFor(18));
  // The test waits until bots fill table 2, so the table is full when carol's login arrives.
  tableListWhen(api, [](const auto& l) { return l["tables"][2]["bots"] == 2; });
  TestClient carol(server.gamePort());
  carol.send(loginPacket("carol", carolCode));
  result = carol.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 2);
  // After a refused login the server closes the connection.
  EXPECT_TRUE(carol.waitForClose());

  // A later seat without a table goes anywhere again.
  TestClient carolAgain(server.gamePort());
  // login goes through seatCode, which sends no table, so carol may sit anywhere.
  result = carolAgain.login(api, "carol");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
}

}  // namespace
}  // namespace velmora::testing
