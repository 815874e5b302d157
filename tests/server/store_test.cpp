// The account store, run against both databases: SQLite in a fresh folder
// and PostgreSQL in a throwaway cluster.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <sstream>

#include "postgres_fixture.h"
#include "server/settings.h"
#include "server/store/account_store.h"
#include "server/store/audit.h"
#include "server/store/postgres/postgres_store.h"
#include "server/store/sqlite/sqlite_store.h"
#include "server/store/store_worker.h"
#include "round_samples.h"
#include "server/table/round_packing.h"
#include "server_fixture.h"

namespace velmora::testing {
namespace {

using server::AccountChange;
using server::SettlementRequest;

enum class Backend { Sqlite, Postgres };

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) {
      if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
      postgres_ = std::make_unique<ThrowawayPostgres>();
      config_.database = postgres_->newDatabase();
    }
    config_.dataDir = dir_.path().string();
    config_.startCoins = 500;
    config_.levelThresholds = server::defaultLevelThresholds();
  }

  std::unique_ptr<server::AccountStore> open() { return server::openAccountStore(config_); }

  // Runs SQL straight on the database, behind the store's back.
  void tamper(const std::string& sql) {
    if (GetParam() == Backend::Sqlite) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir_.path() / "accounts.sqlite3").c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    } else {
      PGconn* conn = PQconnectdb(config_.database.c_str());
      PGresult* r = PQexec(conn, sql.c_str());
      EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
      PQclear(r);
      PQfinish(conn);
    }
  }

  // Turns the kept rounds' tables back into those of schema version 5: each
  // seat of a round a row of `round_seats` (bots too), indexed by time, and
  // the round's key beside its record. Empty; the version is left to the caller.
  std::string versionFiveRoundTables() const {
    const bool pg = GetParam() == Backend::Postgres;
    const std::string integer = pg ? "BIGINT" : "INTEGER";
    return "DROP TABLE round_players; ALTER TABLE rounds DROP COLUMN players; "
           "ALTER TABLE rounds ADD COLUMN round_key TEXT; CREATE UNIQUE INDEX rounds_round_key ON rounds(round_key); "
           "CREATE INDEX rounds_settled_at ON rounds(settled_at); "
           "CREATE TABLE round_seats(round_id " + integer + " NOT NULL, seat INTEGER NOT NULL, account TEXT NOT NULL, "
           "nickname TEXT NOT NULL, bot INTEGER NOT NULL, role TEXT NOT NULL, coins_delta " + integer + " NOT NULL, "
           "won INTEGER NOT NULL, abandoned INTEGER NOT NULL, settled_at " + integer + " NOT NULL, "
           "PRIMARY KEY(round_id, seat)); "
           "CREATE INDEX round_seats_settled_at ON round_seats(settled_at); " +
           (pg ? "CREATE INDEX round_seats_account ON round_seats(lower(account), round_id); "
               : "CREATE INDEX round_seats_account_nocase ON round_seats(account COLLATE NOCASE, round_id); ");
  }

  // A round's row as a table hands it over: ann the landlord against two farmers.
  static server::RoundRow keptRound(const std::string& a, const std::string& b, std::int64_t settledAt,
                                    std::int64_t delta) {
    server::RoundRow row;
    row.settledAt = settledAt;
    row.protocol = "call";
    row.seats = {server::RoundSeatRow{a, a + "-nick", false, "landlord", 2 * delta, delta > 0},
                 server::RoundSeatRow{b, b + "-nick", false, "farmer", -delta, delta < 0},
                 server::RoundSeatRow{"bot-1", "robot", true, "farmer", -delta, delta < 0}};
    row.record = R"({"protocol":"call","settled_at":)" + std::to_string(settledAt) + "}";
    return row;
  }

  static SettlementRequest round(const std::string& id, std::vector<AccountChange> changes, std::int64_t tax) {
    SettlementRequest r;
    r.roundId = id;
    r.changes = std::move(changes);
    r.summary = "test round " + id;
    r.tax = tax;
    return r;
  }

  TempDir dir_;
  std::unique_ptr<ThrowawayPostgres> postgres_;
  server::StoreConfig config_;
};

std::string auditOf(server::AccountStore& store, int* faults = nullptr) {
  std::ostringstream out;
  const int n = server::auditStore(store, out);
  if (faults) *faults = n;
  return out.str();
}

TEST_P(StoreTest, EveryChangeOfCoinsIsALedgerRowAndTheAuditAgrees) {
  auto store = open();
  store->findOrCreate("alice");
  store->findOrCreate("bot-1", true);
  store->findOrCreate("bot-2", true);
  // A settlement that takes more than a bot holds (the store pays what it
  // has), then the bots' refills. 1236 won less 36 tax.
  auto outcome = store->applySettlement(
      round("t:1", {{"alice", 1200, true, false}, {"bot-1", -500, false, true}, {"bot-2", -736, false, true}}, 36));
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->alreadyRecorded);
  ASSERT_EQ(outcome->after.size(), 3u);
  EXPECT_EQ(outcome->after[0].coins, 1700);
  EXPECT_EQ(outcome->after[0].wins, 1);
  EXPECT_EQ(outcome->after[2].coins, 0) << "a loser never goes below zero";
  store->refillCoins("bot-1", 500);
  store->refillCoins("bot-2", 500);
  for (const char* name : {"alice", "bot-1", "bot-2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(store->ledgerSum(name), store->find(name)->coins);
  }
  EXPECT_EQ(store->bots().size(), 2u);
  // bot-2 paid 500, not 736: the round is not zero-sum, and the audit says so.
  int faults = 0;
  const std::string report = auditOf(*store, &faults);
  EXPECT_EQ(faults, 1) << report;
  EXPECT_NE(report.find("settlement t:1"), std::string::npos) << report;
  EXPECT_NE(report.find("audit: 3 accounts, 1 settlements, 1 faults"), std::string::npos) << report;
}

TEST_P(StoreTest, ASettlementIsPaidOnceWhateverItsRetries) {
  auto store = open();
  for (const char* name : {"ann", "ben", "cat"}) store->findOrCreate(name);
  auto request = round("east:7", {{"ann", 97, true, false}, {"ben", -50, false, true}, {"cat", -50, false, true}}, 3);
  request.round = keptRound("ann", "ben", 100, 97);
  request.round->seats[2].account = "cat";
  auto first = store->applySettlement(request);
  auto again = store->applySettlement(request);
  ASSERT_TRUE(first && again);
  EXPECT_FALSE(first->alreadyRecorded);
  EXPECT_TRUE(again->alreadyRecorded);
  EXPECT_EQ(again->after[0].coins, 597) << "the accounts as they are, paid once";
  EXPECT_EQ(store->find("ann")->coins, 597);
  EXPECT_EQ(store->find("ben")->coins, 450);
  EXPECT_EQ(store->find("ann")->wins, 1);
  auto kept = store->roundsOf("ann", 0, 10);
  ASSERT_EQ(kept.size(), 1u) << "the round's record is kept once too";
  auto stored = store->round(kept[0].id, "ann");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->record, request.round->record);

  // Sequences go on from the highest id of that server name alone.
  EXPECT_TRUE(store->applySettlement(round("east:12", {{"ann", 0, false, false}}, 0)));
  EXPECT_TRUE(store->applySettlement(round("eastern:40", {{"ann", 0, false, false}}, 0)));
  EXPECT_EQ(store->lastRoundSequence("east"), 12u);
  EXPECT_EQ(store->lastRoundSequence("west"), 0u);
  EXPECT_EQ(store->roundsOf("ann", 0, 10).size(), 1u) << "no record given, none kept";

  int faults = -1;
  const std::string report = auditOf(*store, &faults);
  EXPECT_EQ(faults, 0) << report;
  EXPECT_NE(report.find("audit: 3 accounts, 3 settlements, 0 faults"), std::string::npos) << report;
  // The audit finds coins that the ledger does not explain.
  tamper("UPDATE accounts SET coins = coins + 5 WHERE name = 'cat'");
  const std::string after = auditOf(*store, &faults);
  EXPECT_EQ(faults, 1) << after;
  EXPECT_NE(after.find("account cat: coins 455 but the ledger adds up to 450"), std::string::npos) << after;
}

// A transaction that fails part way leaves nothing behind, and the store
// goes on working on the same connection.
TEST_P(StoreTest, AFailedTransactionLeavesNothingBehind) {
  auto store = open();
  store->findOrCreate("ann");
  // ann is paid first (names in order), then "zed" is missing.
  auto request = round("east:1", {{"ann", 40, true, false}, {"zed", -40, false, true}}, 0);
  request.round = keptRound("ann", "zed", 100, 40);
  EXPECT_FALSE(store->applySettlement(request));
  EXPECT_THROW(store->refillCoins("zed", 500), std::exception);
  EXPECT_EQ(store->find("ann")->coins, 500);
  EXPECT_EQ(store->ledgerSum("ann"), 500);
  EXPECT_TRUE(store->roundsOf("ann", 0, 10).empty());
  EXPECT_EQ(store->lastRoundSequence("east"), 0u);
  // The same round once the account exists: paid, not taken for a retry.
  store->findOrCreate("zed");
  auto paid = store->applySettlement(request);
  ASSERT_TRUE(paid);
  EXPECT_FALSE(paid->alreadyRecorded);
  EXPECT_EQ(store->find("ann")->coins, 540);
  EXPECT_EQ(store->roundsOf("ann", 0, 10).size(), 1u);
}

// Several settlements in one transaction: each stands alone. One already
// paid, one paid twice within the batch, one naming a missing account and
// one the database refuses half way (its ledger rows) leave the others
// paid once and the books in order.
TEST_P(StoreTest, ABatchPaysEachOfItsSettlementsOnceAndDropsOnlyTheFaultyOne) {
  auto store = open();
  for (const char* name : {"ann", "ben", "cat"}) store->findOrCreate(name);
  auto settlement = [](const std::string& id, std::int64_t won) {
    auto r = round(id, {{"ann", won, true, false}, {"ben", -won / 2, false, true}, {"cat", -won / 2, false, true}}, 0);
    r.round = keptRound("ann", "ben", 100, won / 2);
    r.round->seats[2].account = "cat";
    return r;
  };
  const auto paid = settlement("b:1", 10);
  ASSERT_TRUE(store->applySettlement(paid));

  const auto fresh = settlement("b:2", 20);
  auto faulty = settlement("b:3", 40);
  faulty.changes[1].name = "nobody";  // no such account: this one cannot be written
  const auto refused = settlement("b:5", 160);
  const auto last = settlement("b:4", 80);
  if (GetParam() == Backend::Sqlite)
    tamper("CREATE TRIGGER refuse BEFORE INSERT ON coin_ledger WHEN NEW.round_id = 'b:5' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  else
    tamper("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
           "IF NEW.round_id = 'b:5' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
           "CREATE TRIGGER refuse BEFORE INSERT ON coin_ledger FOR EACH ROW EXECUTE FUNCTION refuse()");
  const std::vector<const SettlementRequest*> batch = {&fresh, &paid, &faulty, &refused, &last, &fresh};
  const auto outcomes = store->applySettlements(batch);
  ASSERT_EQ(outcomes.size(), batch.size());
  ASSERT_TRUE(outcomes[0] && outcomes[1] && outcomes[4] && outcomes[5]);
  EXPECT_FALSE(outcomes[2]) << "the settlement naming a missing account is refused";
  EXPECT_FALSE(outcomes[3]) << "the settlement the database refused is reported as not paid";
  EXPECT_FALSE(outcomes[0]->alreadyRecorded);
  EXPECT_TRUE(outcomes[1]->alreadyRecorded) << "paid before the batch";
  EXPECT_FALSE(outcomes[4]->alreadyRecorded);
  EXPECT_TRUE(outcomes[5]->alreadyRecorded) << "paid earlier in the same batch";
  // Each answer shows the accounts as its own settlement left them.
  EXPECT_EQ(outcomes[0]->after[0].coins, 530);
  EXPECT_EQ(outcomes[4]->after[0].coins, 610);
  EXPECT_EQ(outcomes[4]->after[1].coins, 500 - 5 - 10 - 40);

  EXPECT_EQ(store->find("ann")->coins, 500 + 10 + 20 + 80);
  EXPECT_EQ(store->find("ann")->wins, 3);
  EXPECT_EQ(store->find("cat")->losses, 3);
  EXPECT_EQ(store->roundsOf("ann", 0, 10).size(), 3u) << "one record per paid round, none for the faulty one";
  for (const char* name : {"ann", "ben", "cat"}) EXPECT_EQ(store->ledgerSum(name), store->find(name)->coins) << name;
  int faults = -1;
  const std::string report = auditOf(*store, &faults);
  EXPECT_EQ(faults, 0) << report;
  EXPECT_NE(report.find("3 accounts, 3 settlements, 0 faults"), std::string::npos) << report;
}

TEST_P(StoreTest, RoundsAreKeptWithTheirSettlementListedRankedAndPruned) {
  auto store = open();
  store->findOrCreate("ann");
  store->findOrCreate("ben");
  store->findOrCreate("bot-1", true);
  auto settle = [&](const std::string& id, std::int64_t settledAt) {
    auto request = round(id, {{"ann", 20, true, false}, {"ben", -10, false, true}, {"bot-1", -10, false, true}}, 0);
    request.round = keptRound("ann", "ben", settledAt, 10);
    return store->applySettlement(request);
  };
  ASSERT_TRUE(settle("t:1", 100));
  ASSERT_TRUE(settle("t:2", 5000));
  ASSERT_TRUE(store->keepAbandonedRound(keptRound("ben", "ann", 6000, 0)));

  auto ann = store->roundsOf("ANN", 0, 100);
  ASSERT_EQ(ann.size(), 3u) << "looked up without case";
  EXPECT_GT(ann[0].id, ann[1].id) << "newest first";
  EXPECT_TRUE(ann[0].abandoned);
  EXPECT_EQ(ann[0].role, "farmer");
  EXPECT_EQ(ann[1].coinsDelta, 20);
  EXPECT_EQ(ann[1].role, "landlord");
  EXPECT_EQ(ann[1].others, (std::array<std::string, 2>{"ben-nick", "robot"}));
  EXPECT_EQ(ann[0].others, (std::array<std::string, 2>{"ben-nick", "robot"})) << "the other two, in seat order";
  EXPECT_EQ(store->roundsOf("ann", ann[1].id, 100).size(), 1u) << "a page before an id";
  EXPECT_EQ(store->roundsOf("ann", 0, 1).size(), 1u);
  auto stored = store->round(ann[1].id, "Ann");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->seated);
  EXPECT_EQ(stored->record, R"({"protocol":"call","settled_at":5000})") << "the record as it was written";
  struct Asker {
    const char* account;
    bool seated;
  };
  for (const Asker& a : {Asker{"BEN", true}, Asker{"cat", false}, Asker{"bot-1", false}}) {
    SCOPED_TRACE(a.account);
    auto seen = store->round(ann[1].id, a.account);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->seated, a.seated);
  }
  EXPECT_FALSE(store->round(ann[0].id + 1000, "ann"));

  // Rounds and wins of the last days count settled rounds of people only.
  auto wins = store->leaderboard(server::LeaderOrder::Wins, 1, 10, 1000 + 86400);
  ASSERT_EQ(wins.size(), 2u);
  EXPECT_EQ(wins[0].nickname, "ann");
  EXPECT_EQ(wins[0].value, 1);
  auto played = store->leaderboard(server::LeaderOrder::Rounds, 1, 10, 5000 + 86400);
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].value, 1) << "the abandoned round is not counted";
  auto coins = store->leaderboard(server::LeaderOrder::Coins, 0, 10, 0);
  ASSERT_EQ(coins.size(), 2u) << "no bots";
  EXPECT_EQ(coins[0].value, 540);

  EXPECT_EQ(store->pruneRounds(5000, 10), 1) << "only the round settled before the cut";
  EXPECT_FALSE(store->round(ann[2].id, "ann"));
  EXPECT_EQ(store->roundsOf("ben", 0, 100).size(), 2u);
  EXPECT_EQ(store->roundsOf("ann", 0, 100).size(), 2u);
  EXPECT_EQ(store->ledgerSum("ann"), 540) << "pruning leaves the ledger alone";
  EXPECT_NE(auditOf(*store).find(", 0 faults"), std::string::npos) << auditOf(*store);
}

// A record goes in packed and comes out as the document the JSON writer
// wrote for it; one kept as JSON text by a server of schema version 4 is
// still served, as it was, after the upgrade.
TEST_P(StoreTest, RecordsAreServedAsTheirDocumentsTheOldTextOnesToo) {
  const std::string oldText = R"({"table":4,"protocol":"call","seats":[{"nickname":"\u00e9"}]})";
  {
    auto store = open();
    // The database as version 4 left it: the record column text, one row in it.
    if (GetParam() == Backend::Postgres)
      tamper("ALTER TABLE rounds ALTER COLUMN record TYPE text USING convert_from(record, 'UTF8')");
    tamper(versionFiveRoundTables() + "INSERT INTO rounds(settled_at, protocol, abandoned, record) VALUES(7, 'call', 0, '" +
           oldText + "'); UPDATE schema_version SET version = 4");
  }
  auto store = open();
  EXPECT_EQ(store->schemaVersion(), server::kSchemaVersion);
  auto old = store->round(1, "p");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->record, oldText);
  EXPECT_EQ(server::roundRecordDocument(old->record), oldText);
  for (const auto& sample : roundSamples()) {
    SCOPED_TRACE(sample.what);
    // The record's odd names go in its bytes; the seats' rows, text columns,
    // hold names as accounts have them (PostgreSQL takes UTF-8 only).
    auto row = sample.row;
    for (auto& seat : row.seats) seat.account = seat.nickname = "p";
    const auto id = store->keepAbandonedRound(row);
    ASSERT_TRUE(id);
    auto stored = store->round(*id, "p");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record, sample.row.record) << "kept byte for byte";
    EXPECT_EQ(server::roundRecordDocument(stored->record), sample.document);
  }
}

// A database as version 5 left it, each seat of a round a row of the seat
// table of that time (bots too, indexed by time), is brought up to date:
// its rounds, a packed record and one kept as JSON text among them, are
// listed, served to their players alone under their old ids, ranked and
// pruned like new ones, and new rounds take ids after theirs.
TEST_P(StoreTest, RoundsKeptAtVersionFiveAreServedAsBeforeAfterTheUpgrade) {
  const bool pg = GetParam() == Backend::Postgres;
  const RoundSample packed = roundSamples().front();
  const std::string oldText = R"({"table":2,"protocol":"bid"})";
  std::string hex;
  for (const char c : packed.row.record) {
    static constexpr char kHex[] = "0123456789abcdef";
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 15];
  }
  const std::string packedValue = pg ? "'\\x" + hex + "'" : "X'" + hex + "'";
  const std::string textValue = pg ? "convert_to('" + oldText + "', 'UTF8')" : "'" + oldText + "'";
  {
    auto store = open();
    for (const char* name : {"ann", "ben"}) store->findOrCreate(name);
    store->findOrCreate("bot-1", true);
  }
  tamper(versionFiveRoundTables() +
         "INSERT INTO rounds(id, settled_at, protocol, abandoned, record, round_key) VALUES"
         "(1, 100, 'call', 0, " + packedValue + ", 't:1'), (2, 5000, 'bid', 0, " + textValue + ", 't:2'), "
         "(3, 6000, 'grab', 1, " + packedValue + ", NULL); "
         "INSERT INTO round_seats VALUES"
         "(1, 0, 'Ann', 'ann-nick', 0, 'landlord', 20, 1, 0, 100), (1, 1, 'ben', 'ben-nick', 0, 'farmer', -10, 0, 0, 100), "
         "(1, 2, 'bot-1', 'robot', 1, 'farmer', -10, 0, 0, 100), "
         "(2, 0, 'ben', 'ben-nick', 0, 'landlord', -40, 0, 0, 5000), (2, 1, 'bot-1', 'robot', 1, 'farmer', 20, 1, 0, 5000), "
         "(2, 2, 'ann', 'ann-nick', 0, 'farmer', 20, 1, 0, 5000), "
         "(3, 0, 'bot-1', 'robot', 1, '', 0, 0, 1, 6000), (3, 1, 'ann', 'ann-nick', 0, '', 0, 0, 1, 6000), "
         "(3, 2, 'ben', 'ben-nick', 0, '', 0, 0, 1, 6000); " +
         (pg ? "ALTER SEQUENCE rounds_id_seq RESTART WITH 4; " : "") + "UPDATE schema_version SET version = 5");

  auto store = open();
  EXPECT_EQ(store->schemaVersion(), server::kSchemaVersion);
  auto ann = store->roundsOf("ANN", 0, 100);
  ASSERT_EQ(ann.size(), 3u);
  struct Listed {
    std::int64_t id;
    const char* protocol;
    const char* role;
    std::int64_t coinsDelta;
    bool abandoned;
    std::array<std::string, 2> others;
  };
  const Listed expected[] = {{3, "grab", "", 0, true, {"robot", "ben-nick"}},
                             {2, "bid", "farmer", 20, false, {"ben-nick", "robot"}},
                             {1, "call", "landlord", 20, false, {"ben-nick", "robot"}}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ann[i].id, expected[i].id);
    EXPECT_EQ(ann[i].protocol, expected[i].protocol);
    EXPECT_EQ(ann[i].role, expected[i].role);
    EXPECT_EQ(ann[i].coinsDelta, expected[i].coinsDelta);
    EXPECT_EQ(ann[i].abandoned, expected[i].abandoned);
    EXPECT_EQ(ann[i].others, expected[i].others);
  }
  EXPECT_EQ(ann[2].settledAt, 100);
  EXPECT_EQ(store->roundsOf("ben", 2, 100).size(), 1u) << "paged by the old ids";

  auto text = store->round(2, "ann");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->seated);
  EXPECT_EQ(server::roundRecordDocument(text->record), oldText);
  auto first = store->round(1, "BEN");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->seated);
  EXPECT_EQ(server::roundRecordDocument(first->record), packed.document);
  EXPECT_FALSE(store->round(1, "cat").value().seated);

  auto wins = store->leaderboard(server::LeaderOrder::Wins, 1, 10, 1000 + 86400);
  ASSERT_EQ(wins.size(), 2u) << "ann and ben, no bot";
  EXPECT_EQ(wins[0].nickname, "ann");
  EXPECT_EQ(wins[0].value, 1) << "round 2 alone is in the window";
  auto coins = store->leaderboard(server::LeaderOrder::Coins, 100, 10, 1000);
  ASSERT_EQ(coins.size(), 2u);
  EXPECT_EQ(coins[0].value, 40);
  EXPECT_EQ(coins[1].value, -50);

  auto request = round("t:3", {{"ann", 20, true, false}, {"ben", -10, false, true}, {"bot-1", -10, false, true}}, 0);
  request.round = keptRound("ann", "ben", 7000, 10);
  ASSERT_TRUE(store->applySettlement(request));
  auto now = store->roundsOf("ann", 0, 1);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].id, 4) << "new rounds go on after the old ids";

  EXPECT_EQ(store->pruneRounds(5000, 10), 1);
  EXPECT_FALSE(store->round(1, "ann"));
  EXPECT_EQ(store->roundsOf("ann", 0, 100).size(), 3u);
  EXPECT_EQ(store->roundsOf("ben", 0, 100).size(), 3u);
}

// The bookkeeping of several servers over one store: heartbeats, seat codes
// left for another server, and one seat per account among them all.
TEST_P(StoreTest, ServersSeeEachOtherTakeCodesOnceAndHoldOneSeatPerAccount) {
  auto east = open();
  auto west = open();
  const server::ServerEntry eastRow{"east", "10.0.0.1", 8000, 1, R"([{"table":0,"free":2}])"};
  const server::ServerEntry westRow{"west", "10.0.0.2", 8002, 0, "[]"};
  east->heartbeat(eastRow, 15);
  auto live = west->heartbeat(westRow, 15);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].name, "east");
  EXPECT_EQ(live[0].host, "10.0.0.1");
  EXPECT_EQ(live[0].port, 8000);
  EXPECT_EQ(live[0].tableList, eastRow.tableList);
  // A draining server is left out, for the others and itself.
  server::ServerEntry draining = westRow;
  draining.draining = true;
  EXPECT_EQ(west->heartbeat(draining, 15).size(), 1u);
  EXPECT_EQ(east->heartbeat(eastRow, 15).size(), 1u);
  EXPECT_TRUE(west->claimSeat("cat", "west", 15)) << "its seats stay held";
  EXPECT_FALSE(east->claimSeat("cat", "east", 15));
  west->findOrCreate("ann");
  EXPECT_FALSE(east->putLoginCode("ann", "hash-0", "west", 3, 60)) << "no code for a server that drains";
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-0", "west"));
  west->releaseSeat("cat", "west");
  west->heartbeat(westRow, 15);

  // A code left for west: taken once, by west, with its table; a wrong code
  // does not burn it, and a newer code replaces it.
  EXPECT_TRUE(east->putLoginCode("ann", "hash-0", "west", 3, 60));
  east->putLoginCode("Ann", "hash-1", "west", 3, 60);
  EXPECT_FALSE(east->takeLoginCode("ann", "hash-1", "east")) << "not east's to take";
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-x", "west"));
  EXPECT_EQ(west->takeLoginCode("ANN", "hash-1", "west"), 3);
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-1", "west")) << "once only";
  east->putLoginCode("ann", "hash-2", "west", -1, 60);
  east->putLoginCode("ann", "hash-3", "west", -1, 60);
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-2", "west")) << "replaced by the newer code";
  west->putLoginCode("ann", "hash-5", "west", -1, 60);
  east->putLoginCode("ann", "hash-6", "east", -1, 60);
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-5", "west")) << "replaced by a newer code for another server";
  EXPECT_TRUE(east->takeLoginCode("ann", "hash-6", "east"));
  east->putLoginCode("ann", "hash-3", "west", -1, 60);
  east->dropLoginCode("ann");
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-3", "west")) << "dropped";
  east->putLoginCode("ann", "hash-4", "west", -1, 60);
  tamper("UPDATE login_codes SET expires_at = expires_at - 61");
  EXPECT_FALSE(west->takeLoginCode("ann", "hash-4", "west")) << "expired";

  // One seat per account: west cannot take ann while east is alive; once
  // east's heartbeat is stale (it died), it can.
  EXPECT_TRUE(east->claimSeat("ann", "east", 15));
  EXPECT_TRUE(east->claimSeat("ANN", "east", 15)) << "again at the same server";
  EXPECT_FALSE(west->claimSeat("ann", "west", 15));
  east->releaseSeat("ann", "east");
  EXPECT_TRUE(west->claimSeat("ann", "west", 15));
  EXPECT_FALSE(east->claimSeat("ann", "east", 15));
  EXPECT_TRUE(east->claimSeat("ben", "east", 15));
  tamper("UPDATE servers SET heartbeat_at = heartbeat_at - 16 WHERE name = 'west'");
  EXPECT_EQ(east->heartbeat(eastRow, 15).size(), 1u) << "west is gone from the list";
  EXPECT_TRUE(east->claimSeat("ann", "east", 15)) << "a gone server's seat is free";
  // A restarted server gives up what its last run held.
  east->releaseSeats("east");
  EXPECT_TRUE(west->claimSeat("ben", "west", 15));
}

TEST_P(StoreTest, NamesAreComparedWithoutCaseAndKeptAsGiven) {
  auto store = open();
  const auto alice = store->findOrCreate("Alice");
  EXPECT_EQ(alice.name, "Alice");
  for (const char* spelling : {"alice", "ALICE", "aLiCe"}) {
    SCOPED_TRACE(spelling);
    auto found = store->findOrCreate(spelling);
    EXPECT_EQ(found.name, "Alice");
    EXPECT_EQ(store->ledgerSum(spelling), 500) << "one account, one start grant";
  }
  EXPECT_TRUE(store->setPasswordIfNone("ALICE", "hash-1"));
  EXPECT_FALSE(store->setPasswordIfNone("alice", "hash-2"));
  EXPECT_EQ(store->passwordHash("aLICE").value_or(""), "hash-1");
  store->findOrCreate("bob");
  auto outcome = store->applySettlement(round("x:1", {{"ALICE", 10, true, false}, {"Bob", -10, false, true}}, 0));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->after[0].name, "Alice");
  EXPECT_EQ(store->find("alice")->coins, 510);
  EXPECT_NE(auditOf(*store).find(", 0 faults"), std::string::npos) << auditOf(*store);
}

TEST_P(StoreTest, ASchemaNewerThanTheServerIsNotOpened) {
  {
    auto store = open();
    EXPECT_EQ(store->schemaVersion(), server::kSchemaVersion);
    store->findOrCreate("alice");
  }
  {
    auto again = open();  // opening an up-to-date store changes nothing
    EXPECT_EQ(again->find("alice")->coins, 500);
  }
  tamper("UPDATE schema_version SET version = " + std::to_string(server::kSchemaVersion + 1));
  try {
    open();
    FAIL() << "a newer schema was opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this server knows"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(BothStores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

// Settles rounds w:1..w:count (ann wins 20, ben and cat lose 10 each)
// through a database worker over `store`, queued together so that they
// make one batch; the answers that came back within 20 s, and what the
// worker reported.
struct WorkerSettlements {
  std::vector<std::optional<server::SettlementOutcome>> outcomes;
  std::string reports;
};
WorkerSettlements settleThroughWorker(std::unique_ptr<server::AccountStore> store, int count) {
  WorkerSettlements settled;
  std::mutex reportsMutex;
  asio::io_context io;
  std::vector<std::optional<server::SettlementOutcome>> outcomes(count);
  int answered = 0;
  {
    server::StoreWorker worker(
        std::move(store),
        [&](const std::string& line) {
          std::lock_guard lock(reportsMutex);
          settled.reports += line + "\n";
        },
        std::chrono::seconds(10));
    // The worker is held up until all of them wait in its queue.
    std::promise<void> go;
    worker.post([ready = go.get_future().share()](server::AccountStore&) { ready.wait(); });
    for (int n = 1; n <= count; ++n) {
      SettlementRequest request;
      request.roundId = "w:" + std::to_string(n);
      request.changes = {{"ann", 20, true, false}, {"ben", -10, false, true}, {"cat", -10, false, true}};
      request.summary = "test round " + request.roundId;
      worker.settle(io, std::move(request),
                    [&, n](std::optional<server::SettlementOutcome> outcome, std::chrono::steady_clock::duration) {
                      outcomes[n - 1] = std::move(outcome);
                      ++answered;
                    });
    }
    go.set_value();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answered < count && std::chrono::steady_clock::now() < giveUp) {
      io.run_for(std::chrono::milliseconds(50));
      io.restart();
    }
  }
  if (answered == count) settled.outcomes = std::move(outcomes);
  return settled;
}

// A fresh database of the throwaway cluster holding ann, ben and cat with
// 500 coins each.
server::StoreConfig databaseOfThreePlayers(ThrowawayPostgres& postgres) {
  server::StoreConfig config;
  config.database = postgres.newDatabase();
  config.startCoins = 500;
  config.levelThresholds = server::defaultLevelThresholds();
  auto store = server::openAccountStore(config);
  for (const char* name : {"ann", "ben", "cat"}) store->findOrCreate(name);
  return config;
}

// The database worker writes settlements that queue up together in one
// transaction. When the connection dies in the middle of such a batch (here
// the database ends the session at the second settlement's row, once), the
// worker connects again and writes the batch again: every settlement is
// paid exactly once and each gets its own answer.
TEST(SettlementBatch, ALostConnectionMidBatchIsRetriedWithoutPayingTwice) {
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  ThrowawayPostgres postgres;
  const server::StoreConfig config = databaseOfThreePlayers(postgres);
  PGconn* conn = PQconnectdb(config.database.c_str());
  PGresult* r = PQexec(conn, R"(
    CREATE SEQUENCE cut_once;
    CREATE SEQUENCE first_transaction;
    CREATE SEQUENCE cut_in_batch;
    CREATE FUNCTION cut_connection() RETURNS trigger AS $$
    BEGIN
      IF NEW.round_id = 'w:1' THEN
        PERFORM setval('first_transaction', txid_current());
      END IF;
      IF NEW.round_id = 'w:2' AND nextval('cut_once') = 1 THEN
        IF (SELECT last_value FROM first_transaction) = txid_current() THEN
          PERFORM nextval('cut_in_batch');
        END IF;
        PERFORM pg_terminate_backend(pg_backend_pid());
      END IF;
      RETURN NEW;
    END $$ LANGUAGE plpgsql;
    CREATE TRIGGER cut BEFORE INSERT ON settlements FOR EACH ROW EXECUTE FUNCTION cut_connection();)");
  ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(conn);

  const auto settled = settleThroughWorker(server::openAccountStore(config), 3);
  const auto& outcomes = settled.outcomes;
  const std::string& said = settled.reports;
  ASSERT_EQ(outcomes.size(), 3u);
  for (const auto& outcome : outcomes) {
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->alreadyRecorded) << "the cut batch wrote nothing, so each is paid by the retry";
  }
  EXPECT_EQ(outcomes[2]->after[0].coins, 560);
  EXPECT_NE(said.find("connection lost"), std::string::npos) << "the connection was cut: " << said;
  EXPECT_NE(said.find("the database is back"), std::string::npos) << said;

  // Sequences keep what they were told whatever became of the transaction.
  conn = PQconnectdb(config.database.c_str());
  r = PQexec(conn, "SELECT is_called FROM cut_in_batch");
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
  EXPECT_STREQ(PQgetvalue(r, 0, 0), "t") << "the cut came in the transaction that had written w:1";
  PQclear(r);
  PQfinish(conn);

  auto store = server::openAccountStore(config);
  EXPECT_EQ(store->find("ann")->coins, 560) << "three rounds, each paid once";
  EXPECT_EQ(store->find("ben")->coins, 470);
  int faults = -1;
  const std::string report = auditOf(*store, &faults);
  EXPECT_EQ(faults, 0) << report;
  EXPECT_NE(report.find("3 accounts, 3 settlements, 0 faults"), std::string::npos) << report;
}

// The connection goes down just after a COMMIT went out: the database has
// written the settlements but their answer never arrives. The worker's
// retry on a new connection finds the round ids paid, so every settlement
// is answered as settled (not as a failure) and none is paid twice; alone
// and as a batch.
TEST(SettlementBatch, ACommitWhoseAnswerIsLostIsFoundPaidByTheRetry) {
  if (auto why = ThrowawayPostgres::unavailable()) GTEST_SKIP() << *why;
  ThrowawayPostgres postgres;
  for (const int count : {1, 3}) {
    SCOPED_TRACE("settlements: " + std::to_string(count));
    const server::StoreConfig config = databaseOfThreePlayers(postgres);
    auto store = std::make_unique<server::PostgresAccountStore>(config.database, config.startCoins,
                                                                 config.levelThresholds);
    // The first commit's socket is swapped for one whose other end is
    // closed: what was sent stays sent, and the answer, whether it has
    // arrived or not, is never read.
    int commits = 0;
    store->onCommitSent([&commits](int socket) {
      if (commits++ > 0) return;
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      ::close(ends[1]);
      ASSERT_EQ(::dup2(ends[0], socket), socket);
      ::close(ends[0]);
    });
    const auto settled = settleThroughWorker(std::move(store), count);
    ASSERT_EQ(settled.outcomes.size(), static_cast<std::size_t>(count)) << settled.reports;
    EXPECT_NE(settled.reports.find("connection lost"), std::string::npos) << settled.reports;
    EXPECT_EQ(commits, 2) << "the cut commit and the retry's";
    for (const auto& outcome : settled.outcomes) {
      ASSERT_TRUE(outcome) << "a paid settlement reported as failed";
      EXPECT_TRUE(outcome->alreadyRecorded) << "the cut commit had paid it";
      EXPECT_EQ(outcome->after[0].coins, 500 + 20 * count);
    }
    auto after = server::openAccountStore(config);
    EXPECT_EQ(after->find("ann")->coins, 500 + 20 * count) << "each round paid once";
    EXPECT_EQ(after->find("cat")->coins, 500 - 10 * count);
    EXPECT_EQ(after->find("ann")->wins, count);
    int faults = -1;
    const std::string report = auditOf(*after, &faults);
    EXPECT_EQ(faults, 0) << report;
    EXPECT_NE(report.find("3 accounts, " + std::to_string(count) + " settlements, 0 faults"), std::string::npos)
        << report;
  }
}

// A database written before the schema had a version: its accounts (without
// passwords), settlements and kept rounds survive the migration.
TEST(SqliteMigration, AFirstVersionDatabaseIsBroughtUpToDate) {
  TempDir dir;
  const auto path = (dir.path() / "accounts.sqlite3").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* v1 = R"(
      CREATE TABLE accounts(name TEXT PRIMARY KEY, nickname TEXT NOT NULL, avatar TEXT NOT NULL,
        sex INTEGER NOT NULL, location TEXT NOT NULL, title TEXT NOT NULL, points INTEGER NOT NULL,
        credit INTEGER NOT NULL, coins INTEGER NOT NULL, level INTEGER NOT NULL, logins INTEGER NOT NULL,
        disconnections INTEGER NOT NULL, wins INTEGER NOT NULL, losses INTEGER NOT NULL,
        voice1 TEXT NOT NULL, voice2 TEXT NOT NULL, bot INTEGER NOT NULL);
      CREATE TABLE settlements(id INTEGER PRIMARY KEY AUTOINCREMENT, settled_at INTEGER NOT NULL, summary TEXT NOT NULL);
      CREATE TABLE coin_ledger(id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL, delta INTEGER NOT NULL,
        coins_after INTEGER NOT NULL, reason TEXT NOT NULL, at INTEGER NOT NULL);
      INSERT INTO accounts VALUES('Old','Old','m1',1,'','',0,100,700,1,3,0,1,0,'std','',0);
      INSERT INTO coin_ledger(account, delta, coins_after, reason, at) VALUES('Old', 500, 500, 'start grant', 0);
      INSERT INTO coin_ledger(account, delta, coins_after, reason, at) VALUES('Old', 200, 700, 'round', 0);
      INSERT INTO settlements(settled_at, summary) VALUES(0, 'an old round');
      CREATE TABLE rounds(id INTEGER PRIMARY KEY AUTOINCREMENT, settled_at INTEGER NOT NULL, protocol TEXT NOT NULL,
        abandoned INTEGER NOT NULL, record TEXT NOT NULL);
      CREATE TABLE round_seats(round_id INTEGER NOT NULL, seat INTEGER NOT NULL, account TEXT NOT NULL,
        nickname TEXT NOT NULL, bot INTEGER NOT NULL, role TEXT NOT NULL, coins_delta INTEGER NOT NULL,
        won INTEGER NOT NULL, abandoned INTEGER NOT NULL, settled_at INTEGER NOT NULL, PRIMARY KEY(round_id, seat));
      CREATE INDEX round_seats_account ON round_seats(account, round_id);
      INSERT INTO rounds VALUES(1, 0, 'bid', 0, '{}');
      INSERT INTO round_seats VALUES(1, 0, 'Old', 'Old', 0, 'landlord', 200, 1, 0, 0),
        (1, 1, 'bot-1', 'b1', 1, 'farmer', -100, 0, 0, 0), (1, 2, 'bot-2', 'b2', 1, 'farmer', -100, 0, 0, 0);
    )";
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  server::SqliteAccountStore store(path, 500, server::defaultLevelThresholds());
  EXPECT_EQ(store.schemaVersion(), server::kSchemaVersion);
  auto old = store.find("old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->coins, 700);
  EXPECT_FALSE(store.passwordHash("Old").has_value()) << "it takes the password of its next request";
  EXPECT_TRUE(store.setPasswordIfNone("OLD", "hash"));
  auto rounds = store.roundsOf("old", 0, 10);
  ASSERT_EQ(rounds.size(), 1u) << "the rounds kept before the versions are still listed";
  EXPECT_EQ(rounds[0].protocol, "bid");
  std::ostringstream out;
  EXPECT_EQ(server::auditStore(store, out), 0) << out.str();
  EXPECT_NE(out.str().find("1 accounts, 1 settlements"), std::string::npos) << out.str();
}

TEST(AccountNames, TheBotPrefixIsReservedInAnyCase) {
  struct Case {
    const char* name;
    bool valid;
  };
  for (const Case& c : {Case{"alice", true}, Case{"Bot_1", true}, Case{"robot-1", true}, Case{"bot-1", false},
                        Case{"Bot-1", false}, Case{"BOT-x", false}, Case{"bOt-", false}, Case{"", false},
                        Case{"a b", false}, Case{"seventeen-chars-x", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server::isValidAccountName(c.name), c.valid);
  }
}

}  // namespace
}  // namespace velmora::testing
