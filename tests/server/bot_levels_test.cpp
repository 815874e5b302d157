// The bot levels at the server: tables of every level play whole rounds
// (on virtual time and over loopback), a hard bot's search runs off the
// table's turn and is dropped when it comes back too late, the table list
// names each table's level, and the search replays with its seed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>

#include "bots/level.h"
#include "scripted_player.h"
#include "server/table/bot_driver.h"
#include "server/table/deal.h"
#include "server_fixture.h"
#include "table_fixture.h"

namespace velmora::testing {
namespace {

using bots::BotLevel;
using cards::CardValue;

// The three levels that each whole-round test loops over.
constexpr BotLevel kLevels[] = {BotLevel::Easy, BotLevel::Normal, BotLevel::Hard};

// Fails on any log line about a refused packet or an expired clock. A clean log means every bot
// move was accepted before its deadline.
void expectCleanLog(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("refused"), std::string::npos) << line;
    EXPECT_EQ(line.find("clock ran out"), std::string::npos) << line;
  }
}

TEST(BotLevels, TablesOfEveryLevelFinishRoundsWithLegalPlays) {
  for (BotLevel level : kLevels) {
    for (int wild : {0, 4}) {
      SCOPED_TRACE(std::string(bots::NameOf(level)) + ", wild cards " + std::to_string(wild));
      auto settings = TableRig::defaults();
      settings.wildCardCount = wild;
      settings.botLevel = level;
      TableRig rig(settings, 2000 + wild);
      rig.table->fillWithBots();
      // Hard tables are run for 3 rounds and the others for 10. Each table is seeded with 2000 +
      // wild, and the guard caps the scheduler at 20000 steps.
      const std::uint64_t rounds = level == BotLevel::Hard ? 3 : 10;
      for (int guard = 0; guard < 20000 && rig.table->roundsSettled() < rounds; ++guard) rig.scheduler.runUntilIdle(1);
      EXPECT_EQ(rig.table->roundsSettled(), rounds);
      expectCleanLog(rig.host.logLines);
    }
  }
}

TEST(BotLevels, AHardSearchAnswersLaterAndIsDroppedOnceItsTurnIsOver) {
  auto settings = TableRig::defaults();
  settings.botLevel = BotLevel::Hard;
  TableRig rig(settings, 31);
  // With holdOffLoop set, the host queues off-loop work instead of running it, so the test decides
  // when a hard search answers.
  rig.host.holdOffLoop = true;
  rig.table->fillWithBots();
  // Steps the table until the first search is queued. The table is then in Playing and waits with
  // no card played.
  for (int guard = 0; guard < 5000 && rig.host.offLoopWork.empty(); ++guard) rig.scheduler.runUntilIdle(1);
  ASSERT_EQ(rig.host.offLoopWork.size(), 1u) << "the first play turn waits for its search";
  ASSERT_EQ(rig.table->phase(), server::Phase::Playing);
  const int searching = rig.table->turn();
  const auto playedBefore = rig.table->playedCards().size();
  EXPECT_EQ(playedBefore, 0u) << "nothing is played while the search runs";

  // The search overruns the turn clock: the table acts for the seat, and the
  // next bot's search starts.
  rig.scheduler.advance(std::chrono::seconds(settings.turnClockSeconds + settings.graceSeconds + 1));
  ASSERT_NE(rig.table->turn(), searching);
  ASSERT_EQ(rig.host.offLoopWork.size(), 2u);
  const int next = rig.table->turn();
  const auto playedAfterClock = rig.table->playedCards().size();

  // Running a queued job performs the search and returns a continuation, and calling that
  // continuation delivers the answer. This first answer belongs to a turn that is already over, so
  // the turn and the played cards stay unchanged.
  auto late = rig.host.offLoopWork[0]();
  late();
  EXPECT_EQ(rig.table->turn(), next) << "the late answer plays nothing";
  EXPECT_EQ(rig.table->playedCards().size(), playedAfterClock);

  // The second answer arrives while its own turn is still current, so it is played and the turn
  // moves on.
  auto onTime = rig.host.offLoopWork[1]();
  onTime();
  EXPECT_NE(rig.table->turn(), next) << "the answer in time is played";
  for (const auto& line : rig.host.logLines) EXPECT_EQ(line.find("refused"), std::string::npos) << line;
}

TEST(BotLevels, TheTableListNamesTheLevelAndMixedCallingOffersEveryPairing) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.mixedCalling = true;
  // With mixed calling and three levels, the list must hold 9 tables with 9 distinct (calling,
  // level) pairs. Indexes 0, 3 and 8 show the tables grouped in blocks of three per level, in the
  // order easy, normal, hard.
  ASSERT_TRUE(server::parseBotLevels("easy,normal,hard", settings.table.botLevels));
  RunningServer server(settings, dir.path());

  httplib::Client http("127.0.0.1", server.lobbyPort());
  auto res = http.Get("/api/tables");
  ASSERT_TRUE(res && res->status == 200);
  const auto list = nlohmann::json::parse(res->body, nullptr, false);
  ASSERT_TRUE(list.is_object() && list["tables"].is_array()) << res->body;
  std::set<std::pair<std::string, std::string>> pairings;
  for (const auto& table : list["tables"]) pairings.insert({table["calling"].get<std::string>(), table["bot_level"].get<std::string>()});
  EXPECT_EQ(list["tables"].size(), 9u) << res->body;
  EXPECT_EQ(pairings.size(), 9u) << res->body;
  EXPECT_EQ(list["tables"][0]["bot_level"], "easy");
  EXPECT_EQ(list["tables"][3]["bot_level"], "normal");
  EXPECT_EQ(list["tables"][8]["bot_level"], "hard");

  std::vector<BotLevel> levels;
  // An unknown level name and an empty list are both rejected.
  EXPECT_FALSE(server::parseBotLevels("easy,expert", levels));
  EXPECT_FALSE(server::parseBotLevels("", levels));
}

TEST(BotLevels, AWholeRoundOverLoopbackAgainstBotsOfEachLevel) {
  for (BotLevel level : kLevels) {
    SCOPED_TRACE(bots::NameOf(level));
    TempDir dir;
    auto settings = testSettings();
    settings.table.botLevel = level;
    RunningServer server(settings, dir.path());
    // One human logs in over loopback, and the table fills its other seats with bots of the
    // current level.
    TestClient client(server.gamePort());
    auto result = client.login(server.lobbyPort(), "alice");
    ASSERT_TRUE(result);
    ScriptedPlayer player{client};
    // Three waits for command 20 are each handed to the scripted player before it sends commands
    // 24 and 16 with its own seat mask.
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
    // Card accounting: the ids played, the player's remaining hand, and two 20-slot open hands at
    // settlement offsets 16 and 96. Zero slots are skipped as empty. Together these must cover all
    // 54 ids.
    std::set<int> seen = player.playedIds;
    for (CardValue c : player.held.hand) seen.insert(cards::CardIdOf(c));
    for (int h = 0; h < 2; ++h)
      for (CardValue c : cardsAt(*player.settlement, 16 + 80 * h, 20))
        if (c != 0) seen.insert(cards::CardIdOf(c));
    EXPECT_EQ(seen.size(), 54u) << "every card is played or shown in an open hand";
    expectCleanLog(server.logLines());
  }
}

// A round played by the normal policy at every seat, stopping at each turn
// to ask the hard bot twice with the same seed: the same move both times,
// and a legal one.
TEST(BotLevels, TheHardSearchReplaysWithItsSeedAndPlaysLegally) {
  bots::SearchBudget budget;
  // The wall clock is off and the sample count is fixed at 12, so two calls with the same facts
  // and the same 5 can be compared.
  budget.useClock = false;
  budget.maxSamples = 12;
  for (int wild : {0, 4}) {
    server::Random random(77 + wild);
    const server::Deal deal = server::dealRound(random, wild);
    std::array<std::vector<CardValue>, 3> hands;
    for (int s = 0; s < 3; ++s) hands[s].assign(deal.hands[s].begin(), deal.hands[s].end());
    // Seat 0 takes the bottom cards and is the landlord, since f.landlord is its distance from
    // seat 0.
    hands[0].insert(hands[0].end(), deal.bottom.begin(), deal.bottom.end());
    const cards::WildFacts facts = cards::WildFactsFromDeal(deal.wildRankValue, wild);
    std::vector<CardValue> played;
    bots::PassLog passes;
    cards::LastPlay last;
    // A lastOwner of -1 means nobody has played yet, which maps to kNoSeat below.
    int lastOwner = -1, turn = 0, asked = 0;
    for (int guard = 0; guard < 200; ++guard) {
      bots::SeatFacts f;
      f.hand = hands[turn];
      f.wild = facts;
      f.last = last;
      f.played = played;
      // Card counts are indexed by distance from the seat to move. Index 0 is the mover itself.
      for (int o = 0; o < 3; ++o) f.cardCounts[bots::SeatDistance(turn, o)] = static_cast<int>(hands[o].size());
      f.landlord = bots::SeatDistance(turn, 0);
      f.lastOwner = lastOwner < 0 ? bots::kNoSeat : bots::SeatDistance(turn, lastOwner);
      f.seat = turn;
      f.bottom = deal.bottom;
      f.passes = passes.passes();
      // Every third step, the hard bot is asked twice with identical facts. The two choices must
      // match card for card.
      if (guard % 3 == 0) {
        const bots::PlayChoice a = bots::ChooseHardPlay(f, 5, budget);
        const bots::PlayChoice b = bots::ChooseHardPlay(f, 5, budget);
        ASSERT_EQ(a.pass, b.pass);
        ASSERT_EQ(a.count, b.count);
        EXPECT_TRUE(std::equal(a.cards.begin(), a.cards.begin() + a.count, b.cards.begin()));
        // A pass counts as legal only when there is a play to follow. Any other move must be legal
        // against the last play.
        EXPECT_TRUE(a.pass ? last.type != cards::ComboType::None : bots::IsLegal(a, facts, last));
        ++asked;
      }
      // The normal policy drives the game. If it passes while leading, the smallest single is
      // played instead, so a trick is never left without a lead.
      bots::PlayChoice c = bots::ChooseBestPlay(bots::ViewAtTurn(f));
      if (c.pass && last.type == cards::ComboType::None) c = bots::SmallestSingle(hands[turn]);
      const int next = (turn + 1) % 3;
      if (c.pass) {
        passes.add({turn, lastOwner, static_cast<int>(hands[lastOwner].size()), last});
        // When the turn comes back to the last player after both others passed, the trick is
        // cleared and that seat leads freely.
        if (next == lastOwner) last = cards::LastPlay{};
      } else {
        cards::ReadingTable table;
        const int row = cards::MatchPlay(c.type, std::span(c.cards.data(), c.count), facts, table);
        ASSERT_GE(row, 0);
        for (int i = 0; i < c.count; ++i) {
          auto& h = hands[turn];
          // Cards are removed by id, whatever a wild card stood for. They are recorded as played
          // without the stood-for rank.
          h.erase(std::find_if(h.begin(), h.end(), [&](CardValue x) { return cards::CardIdOf(x) == cards::CardIdOf(c.cards[i]); }));
          played.push_back(cards::WithoutStoodFor(c.cards[i]));
        }
        last = cards::LastPlayOf(table.rows[row]);
        lastOwner = turn;
        // A seat that empties its hand ends the round.
        if (hands[turn].empty()) break;
      }
      turn = next;
    }
    // More than five hard queries must have been checked for each deal.
    EXPECT_GT(asked, 5);
  }
}

}  // namespace
}  // namespace velmora::testing
