// Whole rounds of each calling protocol over loopback with a real SQLite
// file: one scripted player against two bots up to the settlement. The
// player notes what the round showed (bombs, the base score, a blind grab,
// every doubling call announced) and checks the settlement against the rules
// the server's README states: each farmer's round total is the base score
// times 2^k, the landlord's the opposite of the farmers' sum, and every
// seat's doubling code is the calls it was heard making.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "server/store/account_store.h"
#include "server/table/calling.h"
#include "hand_in_play.h"
#include "server/store/sqlite/sqlite_store.h"
#include "server_fixture.h"
#include "test_client.h"
#include "wire/byte_order.h"

namespace velmora::testing {
namespace {


int seatOf(int mask) { return mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : -1; }
int maskOf(int seat) { return 1 << seat; }
int nextSeat(int seat) { return (seat + 2) % 3; }

// What one round showed the player.
struct RoundSeen {
  bool wild = false;
  int softBombs = 0, hardBombs = 0;
  int landlord = -1;
  std::int64_t baseScore = 0;
  bool blindGrab = false;
  std::array<int, 3> calls{};  // doubling calls announced, per seat
  std::array<int, 3> cardsLeft{17, 17, 17};
  std::array<int, 3> plays{};  // plays with cards, per seat
  std::optional<Packet> settlement;
};

// Answers every phase of every protocol as a client would and plays its
// cards with the bot policy. It takes the landlord role whenever offered,
// bids 30, grabs blind or looks as told, and makes every doubling call.
struct ScriptedPlayer {
  TestClient& client;
  bool grabBlind = true;
  int ownSeat = -1;
  HandInPlay held;
  RoundSeen seen;

  void send(std::uint8_t command, std::size_t byte, std::uint8_t value) {
    Packet p = Packet::withCommand(command, static_cast<std::uint8_t>(maskOf(ownSeat)));
    p[byte] = value;
    client.send(p);
  }

  void becomeLandlord(int seat, const Packet& p, std::int64_t base) {
    seen.landlord = seat;
    seen.baseScore = base;
    seen.cardsLeft[seat] += 3;
    if (seat == ownSeat) held.takeBottom(p);
  }

  void onCallLandlord(const Packet& p) {
    if (p[11] == 16) return becomeLandlord(seatOf(p[9]), p, wire::i16be(p, 30));
    if (p[15] != 0 && p[15] != 250 && seatOf(p[6] & 7) == ownSeat) send(3, 15, 16);
  }

  void onBidding(const Packet& p) {
    const int seat = seatOf(p[6] & 7);
    if (p[15] == 1) return becomeLandlord(seat, p, p[11]);
    const bool myTurn = (p[15] == 2 && seat == ownSeat) || (p[15] == 0 && nextSeat(seat) == ownSeat);
    if (myTurn) send(3, 11, 30);
  }

  void onGrabOrDouble(const Packet& p) {
    const int offered = seatOf(p[6] & 7);
    const std::uint8_t offer = p[15];
    if (p[11] == 32) {
      seen.blindGrab = true;
      return becomeLandlord(seatOf(p[9] & 7), p, wire::i16be(p, 30));
    }
    if (p[11] == 2 || p[11] == 4 || p[11] == 8 || p[11] == 16) ++seen.calls[seatOf(p[9] & 7)];
    if (p[11] == 64 || offered != ownSeat || offer == 0) return;
    if (offer == 96) return send(2, 15, grabBlind ? 32 : 64);
    send(2, 15, offer == 64 ? 32 : static_cast<std::uint8_t>(offer / 2));  // take the role, or make the call
  }

  void onPlayRelay(const Packet& p) {
    const int count = p[17];
    if (count > 0) {
      const auto type = static_cast<cards::ComboType>(p[18]);
      seen.softBombs += type == cards::ComboType::SoftBomb;
      seen.hardBombs += type == cards::ComboType::HardBomb || type == cards::ComboType::Rocket;
      seen.cardsLeft[seatOf(p[6] & 7)] -= count;
      ++seen.plays[seatOf(p[6] & 7)];
    }
    held.applyRelay(p, maskOf(ownSeat));
    if (auto play = held.answer(p, maskOf(ownSeat))) client.send(*play);
  }

  void handle(const Packet& p) {
    switch (p.command()) {
      case 20:
        if (ownSeat < 0) ownSeat = seatOf(p[6] & 7);
        break;
      case 1:
        held.deal(p);
        seen = RoundSeen{};
        seen.wild = p[96] > 0;
        break;
      case 2: onGrabOrDouble(p); break;
      case 3: onCallLandlord(p); break;
      case 4: onBidding(p); break;
      case 6: onPlayRelay(p); break;
      case 9: seen.settlement = p; break;
      default: break;
    }
  }

  void pressStart() {
    Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(maskOf(ownSeat)));
    start.setSubCommand(1);
    client.send(start);
  }

  bool playUntilSettled() {
    seen.settlement.reset();
    while (!seen.settlement) {
      auto p = client.receive(10s);
      if (!p) return false;
      handle(*p);
    }
    return true;
  }
};

// The settlement against the README's rules, from what the round showed.
void checkSettlement(const RoundSeen& seen) {
  ASSERT_TRUE(seen.settlement);
  ASSERT_GE(seen.landlord, 0);
  const Packet& s = *seen.settlement;
  const int landlord = seen.landlord;
  const bool landlordWon = seen.cardsLeft[landlord] == 0;
  ASSERT_TRUE(landlordWon || seen.cardsLeft[(landlord + 1) % 3] == 0 || seen.cardsLeft[(landlord + 2) % 3] == 0);
  const int farmerA = (landlord + 1) % 3, farmerB = (landlord + 2) % 3;
  const bool spring = landlordWon && seen.plays[farmerA] == 0 && seen.plays[farmerB] == 0;
  const bool antiSpring = !landlordWon && seen.plays[landlord] == 1;
  EXPECT_EQ(s[182], spring ? 1 : 0);
  EXPECT_EQ(s[183], antiSpring ? 1 : 0);
  EXPECT_EQ(s[180], seen.blindGrab ? 1 : 0);
  std::int64_t sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int seat = seatOf(s[184 + k]);
    ASSERT_GE(seat, 0);
    EXPECT_EQ(s[248 + k], seen.calls[seat]) << "doubling code of seat " << seat;
    const std::int64_t total = signedAt(s, 188 + k, 192 + 8 * k);
    sum += total;
    if (seat == landlord) continue;
    const int own = seen.calls[seat];
    const int exponent = seen.softBombs + seen.hardBombs * (seen.wild ? 2 : 1) + (spring ? 1 : 0) + (antiSpring ? 1 : 0) +
                         (seen.blindGrab ? 1 : 0) + own + std::min(own, seen.calls[landlord]);
    EXPECT_EQ(total, (landlordWon ? -1 : 1) * (seen.baseScore << exponent)) << "farmer seat " << seat;
  }
  EXPECT_EQ(sum, 0) << "round totals are zero-sum";
}

struct ProtocolCase {
  const char* calling;
  server::CallingKind kind;
  bool grabBlind;
};

class WholeRound : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(WholeRound, ScriptedPlayerAndTwoBotsSettleByTheStatedRules) {
  const ProtocolCase& c = GetParam();
  TempDir dir;
  std::int64_t aliceFinals = 0;
  int rounds = 0, blindRounds = 0, roundsWithCalls = 0;
  {
    auto settings = testSettings();
    settings.table.calling = c.kind;
    RunningServer server(settings, dir.path());
    TestClient client(server.gamePort());
    auto result = client.login(server.lobbyPort(), "alice");
    ASSERT_TRUE(result);
    ASSERT_EQ((*result)[15], 1);
    ScriptedPlayer player{client, c.grabBlind};
    for (int k = 0; k < 3; ++k) {
      auto seat = client.waitFor(20);
      ASSERT_TRUE(seat) << "the bots take the empty seats";
      player.handle(*seat);
    }
    // Three rounds; a player who wants to grab blind plays on until the grab
    // choice has reached it first.
    for (; rounds < 3 || (c.grabBlind && blindRounds == 0 && rounds < 12); ++rounds) {
      SCOPED_TRACE("round " + std::to_string(rounds + 1));
      player.pressStart();
      ASSERT_TRUE(player.playUntilSettled());
      checkSettlement(player.seen);
      const Packet& s = *player.seen.settlement;
      for (int k = 0; k < 3; ++k)
        if (seatOf(s[184 + k]) == player.ownSeat) aliceFinals += signedAt(s, 216 + k, 220 + 8 * k);
      blindRounds += player.seen.blindGrab;
      roundsWithCalls += player.seen.calls != std::array<int, 3>{};
    }
  }
  if (c.kind == server::CallingKind::BlindGrab) {
    // The player makes every call offered, so a farmer's dao is heard in
    // every round in which the player is a farmer, and the player's own
    // choice decides whenever the grab choice reaches it first.
    EXPECT_GT(roundsWithCalls, 0);
    if (c.grabBlind) EXPECT_GT(blindRounds, 0);
  } else {
    EXPECT_EQ(blindRounds + roundsWithCalls, 0) << "only blind-grab tables double";
  }
  server::SqliteAccountStore store((dir.path() / "accounts.sqlite3").string(), 10000, server::defaultLevelThresholds());
  auto alice = store.find("alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->coins, 10000 + aliceFinals) << "the database holds what the sheets showed";
  EXPECT_EQ(alice->wins + alice->losses, rounds);
}

INSTANTIATE_TEST_SUITE_P(Protocols, WholeRound,
                         ::testing::Values(ProtocolCase{"call", server::CallingKind::CallLandlord, false},
                                           ProtocolCase{"bid", server::CallingKind::ScoreBidding, false},
                                           ProtocolCase{"grab_blind", server::CallingKind::BlindGrab, true},
                                           ProtocolCase{"grab_looking", server::CallingKind::BlindGrab, false}),
                         [](const auto& info) { return std::string(info.param.calling); });

TEST(MixedCalling, TablesRunTheThreeProtocolsInTurn) {
  server::TableSettings s;
  s.mixedCalling = true;
  for (int table = 0; table < 6; ++table)
    EXPECT_EQ(server::callingKindOf(table, s), static_cast<server::CallingKind>(table % 3)) << table;
}

}  // namespace
}  // namespace velmora::testing
