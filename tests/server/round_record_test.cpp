// The round's record: bot rounds of every protocol recorded as they were
// played add up under the same check the replay uses, abandoned rounds are
// kept, the check names the first fault of a damaged record, and the store
// keeps the records beside the settlement and prunes the old ones.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "server/store/account_store.h"
#include "server/table/round_check.h"
#include "server/table/round_packing.h"
#include "round_samples.h"
#include "server_fixture.h"
#include "table_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using nlohmann::json;
using server::roundRecordProblem;

// Bots alone at a table play rounds until `rounds` records are handed over.
std::vector<server::RoundRow> botRounds(server::CallingKind kind, int wildCards, std::size_t rounds,
                                        std::uint64_t seed) {
  auto settings = TableRig::defaults();
  settings.calling = kind;
  settings.wildCardCount = wildCards;
  // One bot move per millisecond: with no delay at all the bots would play
  // round after round inside a single step of the clock.
  settings.botThinkMs = 1;
  settings.redealMs = 1;
  TableRig rig(settings, seed);
  rig.table->fillWithBots();
  for (int step = 0; step < 100000 && rig.host.rounds.size() < rounds; ++step)
    rig.scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_GE(rig.host.rounds.size(), rounds);
  // The deltas the host was asked to apply are the record's.
  std::size_t settled = 0;
  for (const auto& row : rig.host.rounds) {
    if (row.abandoned) continue;
    const auto& changes = rig.host.settlements.at(settled++);
    for (int seat = 0; seat < 3; ++seat) {
      EXPECT_EQ(row.seats[seat].account, changes[seat].name);
      EXPECT_EQ(row.seats[seat].coinsDelta, changes[seat].coinsDelta);
    }
  }
  return rig.host.rounds;
}

struct ProtocolCase {
  server::CallingKind kind;
  const char* name;
  int wildCards;
  std::set<std::string> callKinds;  // kinds the protocol may write
};

TEST(RoundRecordTest, BotRoundsOfEveryProtocolAddUp) {
  const ProtocolCase cases[] = {
      {server::CallingKind::CallLandlord, "call", 4, {"call"}},
      {server::CallingKind::CallLandlord, "call", 0, {"call"}},
      {server::CallingKind::ScoreBidding, "bid", 4, {"bid"}},
      {server::CallingKind::BlindGrab, "grab", 4, {"grab", "take", "dao", "la", "wo", "lei"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.wildCards) + " wild cards");
    int settled = 0;
    for (const auto& row : botRounds(c.kind, c.wildCards, 12, 7)) {
      const json record = keptDocument(row.record);
      EXPECT_EQ(roundRecordProblem(record), "") << record.dump();
      EXPECT_EQ(record["protocol"], c.name);
      EXPECT_EQ(record["wild_cards"].size(), static_cast<std::size_t>(c.wildCards));
      ASSERT_FALSE(record["calls"].empty());
      for (const auto& call : record["calls"]) EXPECT_TRUE(c.callKinds.count(call["kind"])) << call.dump();
      for (int seat = 0; seat < 3; ++seat) EXPECT_EQ(record["seats"][seat]["bot"], true);
      if (row.abandoned) {
        // Everybody gave up: no landlord, no plays, no settlement.
        EXPECT_EQ(record["abandoned"], true);
        EXPECT_EQ(record["landlord"], -1);
        EXPECT_FALSE(record.contains("settlement"));
        continue;
      }
      ++settled;
      const int landlord = record["landlord"];
      EXPECT_EQ(row.seats[landlord].role, "landlord");
      EXPECT_EQ(record["plays"][0]["seat"], landlord) << "the landlord leads";
      EXPECT_GT(record["base_score"].get<int>(), 0);
      EXPECT_GE(record["settled_at"].get<std::int64_t>(), record["started_at"].get<std::int64_t>());
    }
    EXPECT_GE(settled, 5);
  }
}

// A good record, then one fault at a time: the check names it.
TEST(RoundRecordTest, TheCheckNamesTheFirstFaultOfADamagedRecord) {
  json good;
  for (const auto& row : botRounds(server::CallingKind::CallLandlord, 4, 4, 11))
    if (!row.abandoned) good = keptDocument(row.record);
  ASSERT_TRUE(good.is_object());
  ASSERT_EQ(roundRecordProblem(good), "");
  const int landlord = good["landlord"];
  // The first play that is not a pass, and a seat that did not make it.
  std::size_t firstPlay = 0;
  while (good["plays"][firstPlay]["cards"].empty()) ++firstPlay;
  const int player = good["plays"][firstPlay]["seat"];
  const int other = (player + 1) % 3;

  struct Fault {
    const char* what;
    std::function<void(json&)> damage;
    const char* named;
  };
  const Fault faults[] = {
      {"a card dealt twice", [](json& r) { r["seats"][1]["hand"][0] = r["seats"][0]["hand"][0]; }, "dealt twice"},
      {"a hand short of a card", [](json& r) { r["seats"][2]["hand"].erase(0); }, "has 16 cards"},
      {"a card not of the deck", [](json& r) { r["bottom"][0] = 12345; }, "not a card"},
      {"an unknown protocol", [](json& r) { r["protocol"] = "auction"; }, "protocol"},
      {"an unknown call", [](json& r) { r["calls"][0]["kind"] = "dao"; }, "kind"},
      {"a play of a card the player does not hold",
       [&](json& r) { r["plays"][firstPlay]["cards"][0] = r["seats"][other]["hand"][0]; }, "card not held"},
      {"a play the rules engine refuses",
       [&](json& r) { r["plays"][firstPlay]["type"] = r["plays"][firstPlay]["type"] == 1 ? 2 : 1; }, "refused"},
      {"a play out of turn", [&](json& r) { r["plays"][0]["seat"] = (landlord + 1) % 3; }, "turn"},
      {"a settled round whose hands were not played out", [](json& r) { r["plays"].erase(r["plays"].size() - 1); },
       "no hand was played out"},
      {"a missing field", [](json& r) { r.erase("bottom"); }, "\"bottom\""},
  };
  for (const auto& f : faults) {
    json damaged = good;
    f.damage(damaged);
    const std::string problem = roundRecordProblem(damaged);
    EXPECT_NE(problem.find(f.named), std::string::npos) << f.what << ": " << problem;
  }
}

// The packed record expands into exactly the document the server wrote as
// JSON text, at a fraction of its size; a damaged one expands to nothing.
TEST(RoundRecordTest, APackedRecordExpandsToTheDocumentTheJsonWriterWrote) {
  for (const auto& sample : roundSamples()) {
    SCOPED_TRACE(sample.what);
    const std::string& packed = sample.row.record;
    EXPECT_EQ(server::roundRecordDocument(packed), sample.document);
    EXPECT_LT(packed.size() * 4, sample.document.size());
    // Cut short anywhere, or grown by a byte: refused, never read past its end.
    for (std::size_t n = 0; n < packed.size(); ++n)
      EXPECT_FALSE(server::roundRecordDocument(packed.substr(0, n))) << "cut to " << n << " bytes";
    EXPECT_FALSE(server::roundRecordDocument(packed + '\0'));
    std::string otherFormat = packed;
    otherFormat[0] = static_cast<char>(server::kPackedRecordFormat + 1);
    EXPECT_FALSE(server::roundRecordDocument(otherFormat));
  }
  EXPECT_EQ(server::roundRecordDocument(R"({"table":1})"), R"({"table":1})") << "a record kept as JSON text";

  // Format 1, before titles: the same bytes without the titles' lengths.
  const auto samples = roundSamples();
  const RoundSample& untitled = samples.back();
  std::string formatOne = untitled.row.record;
  formatOne[0] = 1;
  for (const char* nickname : {"\3Ann", "\3Ben", "\3Cat"}) {
    const auto at = formatOne.find(nickname);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(formatOne.at(at + 4), '\0') << "an empty title";
    formatOne.erase(at + 4, 1);
  }
  std::string withoutTitles = untitled.document;
  for (std::size_t at; (at = withoutTitles.find(R"("title":"",)")) != std::string::npos;) withoutTitles.erase(at, 11);
  EXPECT_EQ(server::roundRecordDocument(formatOne), withoutTitles);
}

TEST(RoundRecordTest, ARoundLeftByAPlayerIsKeptAsAbandoned) {
  TableRig rig;
  // Each seat's title goes into the record, as the table shows it.
  const char* titles[] = {"新手", "", "高手"};
  const char* names[] = {"ann", "ben", "cat"};
  for (int seat = 0; seat < 3; ++seat) {
    Account a = rig.host.human(names[seat]);
    a.title = titles[seat];
    rig.table->seatHuman(a, static_cast<server::SessionId>(seat + 1));
  }
  rig.allReady();
  rig.settle();
  ASSERT_TRUE(rig.table->roundInProgress());
  rig.table->leave(1);
  ASSERT_EQ(rig.host.rounds.size(), 1u);
  const auto& row = rig.host.rounds[0];
  EXPECT_TRUE(row.abandoned);
  const json record = keptDocument(row.record);
  EXPECT_EQ(record["abandoned"], true);
  EXPECT_EQ(record["seats"][1]["account"], "ben");
  for (int seat = 0; seat < 3; ++seat) EXPECT_EQ(record["seats"][seat]["title"], titles[seat]) << seat;
  EXPECT_FALSE(record.contains("settlement"));
  EXPECT_EQ(roundRecordProblem(record), "");
}

}  // namespace
}  // namespace velmora::testing
