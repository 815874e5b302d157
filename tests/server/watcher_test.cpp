// Watching a table over loopback: the watch request of the lobby API, the
// spectator's login, the seat's view without its hand, and the end of
// watching when a player leaves.
#include <gtest/gtest.h>

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "passing_player.h"
#include "server/table/watcher_view.h"
#include "server_fixture.h"
#include "wire/byte_order.h"
#include "wire/text.h"

namespace velmora::testing {
namespace {

// Creates the account first (if the body names one with a password).
SeatReply requestWatch(std::uint16_t lobbyPort, const nlohmann::json& body) {
  // Only a body whose account and password are both strings creates the account first; the
  // returned status is ignored, so reusing an account, as the cases below do with erin, still
  // reaches /api/watch.
  if (body.contains("account") && body["account"].is_string() && body.contains("password") &&
      body["password"].is_string())
    createAccount(lobbyPort, body["account"], body["password"]);
  // Bounded waits of 3 seconds to connect and 5 to read make a silent lobby fail the test rather
  // than hang it.
  httplib::Client http("127.0.0.1", lobbyPort);
  http.set_connection_timeout(3);
  http.set_read_timeout(5);
  auto res = http.Post("/api/watch", body.dump(), "application/json");
  // No response at all gives the default SeatReply, whose status 0 means no answer.
  if (!res) return {};
  return {res->status, res->body};
}

// Turns a seat mask into a seat index: 1 gives 0, 2 gives 1, and every other mask, such as 4,
// gives 2.
int seatOfMaskIndex(int mask) { return mask == 1 ? 0 : mask == 2 ? 1 : 2; }

nlohmann::json watchBody(const std::string& account, int table) {
  // The password comes from passwordOf, the one the tests give an account by default, and
  // requestWatch creates the account with this same value.
  return {{"account", account}, {"password", passwordOf(account)}, {"table", table}};
}

// What a spectator saw from the deal on is what the watched player saw,
// except the dealt cards, which it got as backs.
void ExpectTheSeatsViewWithoutItsHand(const std::vector<Packet>& playerHistory,
                                      const std::vector<Packet>& spectatorHistory) {
  // Cuts a history at its first packet of command 1; a history without one gives an empty vector,
  // because find_if then returns end.
  auto fromDeal = [](const std::vector<Packet>& history) {
    auto deal = std::find_if(history.begin(), history.end(), [](const Packet& p) { return p.command() == 1; });
    return std::vector<Packet>(deal, history.end());
  };
  auto playerSaw = fromDeal(playerHistory);
  auto spectatorSaw = fromDeal(spectatorHistory);
  ASSERT_FALSE(playerSaw.empty());
  // Equal counts from the deal on mean the spectator got as many packets as the player, and the
  // loop then checks them pairwise in order.
  ASSERT_EQ(spectatorSaw.size(), playerSaw.size());
  for (std::size_t k = 0; k < spectatorSaw.size(); ++k) {
    Packet expected = untagged(playerSaw[k]);
    Packet got = untagged(spectatorSaw[k]);
    // Packet 0 is the deal itself; its 17 card values are 4-byte little-endian words at bytes 16
    // to 83.
    if (k == 0) {
      for (int c = 0; c < 17; ++c) {
        const auto card = static_cast<cards::CardValue>(wire::u32le(got, 16 + 4 * c));
        EXPECT_EQ(cards::PictureIndexOf(card), 18) << "card " << c << " is a back";
        EXPECT_NE(wire::u32le(got, 16 + 4 * c), wire::u32le(expected, 16 + 4 * c));
      }
      // Once the cards are checked, bytes 16 to 83 (17 * 4 = 68 bytes) are zeroed in both copies,
      // so the rest of the deal must match byte for byte.
      for (std::size_t i = 16; i < 84; ++i) got[i] = expected[i] = 0;
    }
    EXPECT_EQ(got, expected) << "packet " << k << " command " << int(expected.command());
  }
}

struct Watching : ::testing::Test {
  // Members are built in declaration order before this body runs: dir before the server that is
  // given its path, and the server before aliceClient, which needs its game port.
  Watching() : server(testSettings(), dir.path()) {
    alice.client = &aliceClient;
    auto code = seatCode(server.lobbyPort(), "alice");
    aliceClient.send(loginPacket("alice", code));
    // Command 18 answers the login.
    EXPECT_TRUE(aliceClient.waitFor(18));
    int seats = 0, ready = 0;
    // The predicate reads the last packet in aliceClient.history and stops play once three
    // command-20 and two command-23 packets have come, so each test starts from that point.
    alice.playUntil([&] {
      const Packet& last = aliceClient.history.back();
      seats += last.command() == 20;
      ready += last.command() == 23;
      return seats == 3 && ready == 2;
    });
  }

  TempDir dir;
  RunningServer server;
  TestClient aliceClient{server.gamePort()};
  PassingPlayer alice;
};

TEST_F(Watching, TheWatchRequestAnswersLikeASeatRequestWithTheWatchedSeat) {
  // Without a seat in the body, the answer is expected to name alice's seat, as checked below.
  SeatReply reply = requestWatch(server.lobbyPort(), watchBody("carol", 0));
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto body = nlohmann::json::parse(reply.body);
  EXPECT_EQ(body["host"], "127.0.0.1");
  EXPECT_EQ(body["port"], server.gamePort());
  EXPECT_EQ(body["code"].get<std::string>().size(), 24u);
  EXPECT_EQ(body["table"], 0);
  EXPECT_EQ(body["seat"], alice.ownMask) << "the human's seat unless asked for another";

  auto bodyWithSeat = watchBody("dave", 0);
  bodyWithSeat["seat"] = 4;
  EXPECT_EQ(nlohmann::json::parse(requestWatch(server.lobbyPort(), bodyWithSeat).body)["seat"], 4);

  struct Case {
    nlohmann::json body;
    int status;
  };
  auto badSeat = watchBody("erin", 0);
  badSeat["seat"] = 3;
  auto seatZero = watchBody("erin", 0);
  seatZero["seat"] = 0;  // leaving the choice to the server is done by leaving "seat" out
  auto otherServer = watchBody("erin", 0);
  otherServer["server"] = "another";  // its table 0 is not this server's table 0
  auto thisServer = watchBody("gina", 0);
  thisServer["server"] = "local";
  auto wrongPassword = watchBody("carol", 0);
  wrongPassword["password"] = "not-carols-password";
  // Each case changes one thing from a good body; erin appears in several of them, and only the
  // first to run creates her account.
  const Case cases[] = {
      {watchBody("erin", 7), 404},
      {badSeat, 400},
      {seatZero, 400},
      {watchBody("alice", 0), 409},  // at a table already
      {otherServer, 404},
      {thisServer, 200},
      {wrongPassword, 403},
      {nlohmann::json{{"account", "erin"}, {"password", passwordOf("erin")}}, 400},
  };
  for (const Case& c : cases) EXPECT_EQ(requestWatch(server.lobbyPort(), c.body).status, c.status) << c.body.dump();

  // A watch code does not take a seat, and after a seat code it is gone.
  auto code = nlohmann::json::parse(requestWatch(server.lobbyPort(), watchBody("frank", 0)).body)["code"];
  seatCode(server.lobbyPort(), "frank");
  TestClient frank(server.gamePort());
  frank.send(loginPacket("frank", code.get<std::string>()));
  auto result = frank.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 3);
}

TEST_F(Watching, ASpectatorFollowsTheSeatsViewWithoutItsHandAndCannotAct) {
  auto reply = nlohmann::json::parse(requestWatch(server.lobbyPort(), watchBody("carol", 0)).body);
  TestClient carol(server.gamePort());
  carol.send(loginPacket("carol", reply["code"].get<std::string>()));
  auto result = carol.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
  EXPECT_EQ((*result)[9], 0) << "no missed-turn limit for a spectator";
  // Three seat packets reach the spectator, each with byte 6 set to alice's mask and a name in
  // bytes 168 to 183; the set collects the names.
  std::set<std::string> seated;
  for (int k = 0; k < 3; ++k) {
    auto seatPacket = carol.waitFor(20);
    ASSERT_TRUE(seatPacket);
    EXPECT_EQ((*seatPacket)[6], alice.ownMask) << "the spectator sits where the watched player sits";
    seated.insert(wire::readSingleByteText(*seatPacket, wire::Field{168, 16}));
  }
  EXPECT_TRUE(seated.contains("alice"));

  alice.pressStart();
  // Waiting for alice's deal makes sure the round has begun before carol's call is sent.
  ASSERT_TRUE(aliceClient.waitFor(1));
  // The spectator tries to act for the watched seat: it changes nothing (the
  // two views below would differ).
  Packet call = Packet::withCommand(3, static_cast<std::uint8_t>(alice.ownMask));
  call.setSubCommand(16);
  carol.send(call);
  // Waiting for carol's command-9 packet lets her history catch up before the two histories are
  // compared.
  ASSERT_TRUE(alice.playUntilSettled());
  auto carolSettled = carol.waitFor(9);
  ASSERT_TRUE(carolSettled);
  ExpectTheSeatsViewWithoutItsHand(aliceClient.history, carol.history);

  // A second spectator comes and goes: the table is not its to leave.
  auto second = nlohmann::json::parse(requestWatch(server.lobbyPort(), watchBody("dave", 0)).body);
  {
    // Leaving this block destroys dave's client and its socket, which is the disconnect the server
    // is expected to log.
    TestClient dave(server.gamePort());
    dave.send(loginPacket("dave", second["code"].get<std::string>()));
    ASSERT_TRUE(dave.waitFor(18));
  }
  // Polls the server log for up to 300 * 10 ms = 3 seconds.
  for (int i = 0; i < 300 && !server.logContains("dave no longer watches"); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(server.logContains("dave no longer watches"));
  // onLoop runs the check on the server's own loop; alice's seat must still be occupied by her
  // after the spectator has gone.
  server.onLoop([&](server::Server& s) {
    EXPECT_TRUE(s.tables()[0]->occupied(seatOfMaskIndex(alice.ownMask)));
    EXPECT_EQ(s.tables()[0]->account(seatOfMaskIndex(alice.ownMask)).name, "alice");
  });

  // The watched player leaves between rounds: the spectator hears it.
  Packet leave = Packet::withCommand(16, static_cast<std::uint8_t>(alice.ownMask));
  // Carol, watching alice's seat, must hear a command-21 packet naming alice in bytes 16 to 31.
  aliceClient.send(leave);
  auto left = carol.waitFor(21);
  ASSERT_TRUE(left);
  EXPECT_EQ(wire::readSingleByteText(*left, wire::Field{16, 16}), "alice");
}

TEST_F(Watching, ASpectatorsChatLineReachesTheTableInTheServersVoice) {
  auto reply = nlohmann::json::parse(requestWatch(server.lobbyPort(), watchBody("carol", 0)).body);
  TestClient carol(server.gamePort());
  carol.send(loginPacket("carol", reply["code"].get<std::string>()));
  ASSERT_TRUE(carol.waitFor(18));
  Packet line = Packet::withCommand(19, static_cast<std::uint8_t>(alice.ownMask));
  // The line carries alice's mask both as the sending seat and in byte 11.
  line[11] = static_cast<std::uint8_t>(alice.ownMask);  // a private line is not a spectator's to send
  wire::writeRawText(line, {16, 200}, "carol: hello");
  carol.send(line);
  // Both the watched player and the spectator must get the line as command 19, with bytes 6 and 11
  // cleared and the text unchanged.
  for (TestClient* who : {&aliceClient, &carol}) {
    auto heard = who->waitFor(19);
    ASSERT_TRUE(heard);
    EXPECT_EQ((*heard)[6], 0) << "attributed to a seat";
    EXPECT_EQ((*heard)[11], 0);
    EXPECT_EQ(wire::readSingleByteText(*heard, wire::Field{16, 200}), "carol: hello");
  }
}

TEST(RoundSoFar, KeepsEachSeatsRoundFromItsDealUpToItsBound) {
  server::RoundSoFar round;
  // Only the command numbers matter here: 1 starts a round, 20 is not kept, and 6 is kept.
  const Packet deal = Packet::withCommand(1), seat = Packet::withCommand(20), relay = Packet::withCommand(6);
  round.note(0, relay);
  EXPECT_TRUE(round.of(0).empty()) << "nothing before a deal";
  round.note(0, deal);
  round.note(0, seat);
  round.note(0, relay);
  // Seats are kept apart: seat 1's deal leaves seat 0's two packets alone.
  round.note(1, deal);
  ASSERT_EQ(round.of(0).size(), 2u) << "the deal and the play, not the seat packet";
  EXPECT_EQ(round.of(0)[1].command(), 6);
  EXPECT_EQ(round.of(1).size(), 1u);

  // Seat 0 holds 2 packets, and this adds kMaxKept - 1 more, making kMaxKept + 1, one past the
  // bound, so the round is then dropped.
  for (std::size_t k = 2; k <= server::RoundSoFar::kMaxKept; ++k) round.note(0, relay);
  EXPECT_TRUE(round.of(0).empty()) << "a round past the bound is not replayed";
  round.note(0, deal);
  EXPECT_EQ(round.of(0).size(), 1u) << "the next deal starts afresh";
}

TEST_F(Watching, ASpectatorComingInDuringARoundIsBroughtUpToTheMoment) {
  alice.pressStart();
  // Alice plays until a trick is under way and it is her turn, and holds
  // that turn while carol comes in.
  std::optional<Packet> held;
  int plays = 0;
  // Reads alice's packets by hand, with plays counting command-6 packets that have a nonzero byte
  // 17. After at least two such plays, the first command-6 packet naming alice in byte 11 is held
  // back unanswered, so the round waits on her.
  while (!held) {
    auto p = aliceClient.receive(5s);
    ASSERT_TRUE(p) << "the round stalled";
    plays += p->command() == 6 && (*p)[17] > 0;
    if (plays >= 2 && p->command() == 6 && (*p)[11] == alice.ownMask)
      held = p;
    else
      alice.handle(*p);
  }
  auto reply = nlohmann::json::parse(requestWatch(server.lobbyPort(), watchBody("carol", 0)).body);
  TestClient carol(server.gamePort());
  carol.send(loginPacket("carol", reply["code"].get<std::string>()));
  // Coming in mid-round, carol must first get the round's deal; the comparison below checks what
  // followed against alice's history.
  ASSERT_TRUE(carol.waitFor(1)) << "the deal of the round under way";
  // Answering the held turn lets the round go on to its settlement.
  alice.handle(*held);
  ASSERT_TRUE(alice.playUntilSettled());
  ASSERT_TRUE(carol.waitFor(9));
  ExpectTheSeatsViewWithoutItsHand(aliceClient.history, carol.history);
}

}  // namespace
}  // namespace velmora::testing
