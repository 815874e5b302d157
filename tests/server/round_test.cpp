// Whole rounds over loopback: one scripted player against two bots up to the
// settlement, the database afterwards and across a restart, chat and
// departures between real connections.
#include <gtest/gtest.h>

#include <set>

#include "server/store/account_store.h"
#include "server/table/round_check.h"
#include <nlohmann/json.hpp>
#include "hand_in_play.h"
#include "round_samples.h"
#include "scripted_player.h"
#include "server/store/sqlite/sqlite_store.h"
#include "server_fixture.h"
#include "test_client.h"
#include "wire/byte_order.h"
#include "wire/text.h"

namespace velmora::testing {
namespace {

using cards::CardValue;

// The test runs in three phases over one TempDir. First a server plays a round and is destroyed as
// its scope closes. Then the SQLite file is opened directly. Finally a second server on the same
// directory must show the settled coins on login.
TEST(RoundTest, ScriptedPlayerAgainstTwoBotsSettlesIntoTheDatabaseAndSurvivesARestart) {
  TempDir dir;
  std::int64_t finalAmount = 0;
  std::array<std::pair<std::string, std::int64_t>, 3> finals;
  {
    RunningServer server(testSettings(), dir.path());
    TestClient client(server.gamePort());
    auto result = client.login(server.lobbyPort(), "alice");
    ASSERT_TRUE(result);
    ASSERT_EQ((*result)[15], 1);
    ScriptedPlayer player{client};
    // The three seat packets come as bots fill the empty seats. Each goes to the scripted player
    // before its ownMask is used below.
    for (int k = 0; k < 3; ++k) {
      auto seat = client.waitFor(20);
      ASSERT_TRUE(seat) << "the bots take the empty seats";
      player.handle(*seat);
    }
    client.send(Packet::withCommand(24, static_cast<std::uint8_t>(player.ownMask)));
    Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(player.ownMask));
    start.setSubCommand(1);
    client.send(start);
    ASSERT_TRUE(player.playUntilSettled());
    const Packet& s = *player.settlement;

    // The card check collects ids played, the player's remaining hand and the non-zero cards of
    // the two 20-card ranges at bytes 16 and 96. Together these must name all 54 ids. A set drops
    // duplicates, so a card counted twice cannot stand in for one that is missing.
    std::set<int> all = player.playedIds;
    for (CardValue c : player.held.hand) all.insert(cards::CardIdOf(c));
    for (int h = 0; h < 2; ++h)
      for (CardValue c : cardsAt(s, 16 + 80 * h, 20))
        if (c != 0) all.insert(cards::CardIdOf(c));
    EXPECT_EQ(all.size(), 54u) << "every card is played or shown in an open hand";

    // Per slot k, both read positions step with k: round totals at 188+k and 192+8k, the mask at
    // 184+k, and final amounts at 216+k and 220+8k. For k=2 those are 190/208, 186 and 218/236.
    std::int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
      sum += signedAt(s, 188 + k, 192 + 8 * k);
      const int mask = s[184 + k];
      const std::int64_t amount = signedAt(s, 216 + k, 220 + 8 * k);
      if (mask == player.ownMask) finalAmount = amount;
      finals[k].second = amount;
    }
    EXPECT_EQ(sum, 0) << "round totals are zero-sum";
    // A zero amount would leave the store checks below unable to tell a settled account from an
    // untouched one.
    EXPECT_NE(finalAmount, 0);
    EXPECT_TRUE(server.logContains("round 1 starts"));
    EXPECT_TRUE(server.logContains("ends"));
  }
  {
    // 10000 is the balance the coin checks below take as each account's start.
    server::SqliteAccountStore store((dir.path() / "accounts.sqlite3").string(), 10000, server::defaultLevelThresholds());
    auto alice = store.find("alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->coins, 10000 + finalAmount);
    EXPECT_EQ(alice->wins + alice->losses, 1);
    std::int64_t botDeltas = 0;
    for (const char* bot : {"bot-1", "bot-2"}) {
      auto account = store.find(bot);
      ASSERT_TRUE(account);
      botDeltas += account->coins - 10000;
    }
    // The two bots' coin changes plus alice's must equal the sum of the three final amounts read
    // from the settlement.
    std::int64_t expected = 0;
    for (const auto& f : finals) expected += f.second;
    EXPECT_EQ(botDeltas + finalAmount, expected);

    // The round's record went in with the settlement and adds up.
    auto rounds = store.roundsOf("alice", 0, 10);
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].coinsDelta, finalAmount);
    auto stored = store.round(rounds[0].id, "alice");
    ASSERT_TRUE(stored);
    const auto record = keptDocument(stored->record);
    EXPECT_EQ(server::roundRecordProblem(record), "") << record.dump();
    EXPECT_EQ(record["seats"][0]["account"], "alice");
  }
  // After the restart, the seat packet whose name field at 168 reads alice must carry the coins as
  // a little-endian 64-bit value at 96.
  RunningServer restarted(testSettings(), dir.path());
  TestClient client(restarted.gamePort());
  ASSERT_TRUE(client.login(restarted.lobbyPort(), "alice"));
  auto own = client.waitFor(20, [](const Packet& p) { return wire::readSingleByteText(p, wire::Field{168, 16}) == "alice"; });
  ASSERT_TRUE(own);
  EXPECT_EQ(static_cast<std::int64_t>(wire::readLE<std::uint64_t>(*own, 96).value()), 10000 + finalAmount);
  EXPECT_EQ(wire::u32le(*own, 152), 2u) << "the second login";
}

// Bot fill is put off by 60 s so only the three logins fill the table. Each client waits for three
// packets and keeps byte 6 of the last one as its mask.
struct ThreeHumans : ::testing::Test {
  ThreeHumans() {
    auto settings = testSettings();
    settings.table.botFillMs = 60'000;
    server = std::make_unique<RunningServer>(settings, dir.path());
    for (const char* name : {"ann", "ben", "cat"}) {
      clients.push_back(std::make_unique<TestClient>(server->gamePort()));
      auto result = clients.back()->login(server->lobbyPort(), name);
      EXPECT_TRUE(result && (*result)[15] == 1);
    }
    // Everyone has heard of everyone once all three are seated.
    for (auto& c : clients) {
      int seen = 0;
      while (seen < 3 && c->waitFor(20)) ++seen;
      EXPECT_EQ(seen, 3);
      masks.push_back(c->history.back()[6]);
    }
  }
  TempDir dir;
  std::unique_ptr<RunningServer> server;
  std::vector<std::unique_ptr<TestClient>> clients;
  std::vector<int> masks;
};

// Command 19 with byte 11 set to a second mask is the private line from masks[0] to masks[1].
// Client 2's first chat must be the public line, and the private text must never reach the server
// log.
TEST_F(ThreeHumans, APrivateLineReachesOnlyItsTwoPlayers) {
  Packet whisper = Packet::withCommand(19, static_cast<std::uint8_t>(masks[0]));
  whisper[11] = static_cast<std::uint8_t>(masks[1]);
  wire::writeText(whisper, wire::Field{16, 200}, "悄悄话");
  clients[0]->send(whisper);
  Packet shout = Packet::withCommand(19, static_cast<std::uint8_t>(masks[1]));
  wire::writeText(shout, wire::Field{16, 200}, "大家好");
  clients[1]->send(shout);

  auto text = [](const Packet& p) { return wire::readDoubleByteText(p, wire::Field{16, 200}); };
  auto a = clients[0]->waitFor(19);
  auto b = clients[1]->waitFor(19);
  auto c = clients[2]->waitFor(19);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(text(*a), "悄悄话");
  EXPECT_EQ(text(*b), "悄悄话");
  EXPECT_EQ(text(*c), "大家好") << "the third player's first line is the public one";
  EXPECT_FALSE(server->logContains("悄悄话"));
}

TEST_F(ThreeHumans, LeavingBetweenRoundsIsAnnouncedByName) {
  // Closing a connection between rounds sends command 21 to both others, with the leaver's name at
  // 16.
  clients[2]->close();
  for (int i = 0; i < 2; ++i) {
    auto left = clients[i]->waitFor(21);
    ASSERT_TRUE(left);
    EXPECT_EQ(wire::readSingleByteText(*left, wire::Field{16, 16}), "cat");
  }
}

TEST_F(ThreeHumans, LeavingDuringARoundEndsItForTheTable) {
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(masks[i]));
    start.setSubCommand(1);
    clients[i]->send(start);
  }
  // Every client must see command 1, the deal, before anyone leaves.
  for (auto& c : clients) ASSERT_TRUE(c->waitFor(1)) << "all three ready: the deal";
  // The leave packet: a player who only loses its connection is held for a
  // reconnect login instead.
  clients[1]->send(Packet::withCommand(16, static_cast<std::uint8_t>(masks[1])));
  clients[1]->close();
  for (int i : {0, 2}) {
    auto ended = clients[i]->waitFor(16);
    ASSERT_TRUE(ended);
    EXPECT_EQ((*ended)[15], 1);
    EXPECT_EQ((*ended)[6], masks[1]);
  }
}

}  // namespace
}  // namespace velmora::testing
