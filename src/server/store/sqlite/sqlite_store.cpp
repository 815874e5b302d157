#include "server/store/sqlite/sqlite_store.h"

#include <sqlite3.h>

#include <stdexcept>

#include "server/store/sqlite/sqlite_statement.h"

namespace velmora::server {
namespace {

using Statement = SqliteStatement;

// Version 1: the accounts, the ledger, the settlements and the kept rounds
// as the first servers wrote them (their schema had no version row: a
// database with an accounts table and none is version 1; the oldest of them
// lack the rounds, which this adds).
constexpr const char* kSchemaV1 = R"(
CREATE TABLE IF NOT EXISTS accounts(
  name TEXT PRIMARY KEY,
  nickname TEXT NOT NULL,
  avatar TEXT NOT NULL,
  sex INTEGER NOT NULL,
  location TEXT NOT NULL,
  title TEXT NOT NULL,
  points INTEGER NOT NULL,
  credit INTEGER NOT NULL,
  coins INTEGER NOT NULL,
  level INTEGER NOT NULL,
  logins INTEGER NOT NULL,
  disconnections INTEGER NOT NULL,
  wins INTEGER NOT NULL,
  losses INTEGER NOT NULL,
  voice1 TEXT NOT NULL,
  voice2 TEXT NOT NULL,
  bot INTEGER NOT NULL,
  password_hash TEXT);
CREATE TABLE IF NOT EXISTS settlements(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  settled_at INTEGER NOT NULL,
  summary TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS coin_ledger(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account TEXT NOT NULL,
  delta INTEGER NOT NULL,
  coins_after INTEGER NOT NULL,
  reason TEXT NOT NULL,
  at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS coin_ledger_account ON coin_ledger(account);
CREATE TABLE IF NOT EXISTS rounds(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  settled_at INTEGER NOT NULL,
  protocol TEXT NOT NULL,
  abandoned INTEGER NOT NULL,
  record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS rounds_settled_at ON rounds(settled_at);
CREATE TABLE IF NOT EXISTS round_seats(
  round_id INTEGER NOT NULL,
  seat INTEGER NOT NULL,
  account TEXT NOT NULL,
  nickname TEXT NOT NULL,
  bot INTEGER NOT NULL,
  role TEXT NOT NULL,
  coins_delta INTEGER NOT NULL,
  won INTEGER NOT NULL,
  abandoned INTEGER NOT NULL,
  settled_at INTEGER NOT NULL,
  PRIMARY KEY(round_id, seat));
CREATE INDEX IF NOT EXISTS round_seats_settled_at ON round_seats(settled_at);
)";

// Version 2: names compared without case (two names that differ only in
// case make this step fail: rename one by hand first), round ids that make a
// settlement happen once (the settlement's and its round's), the tax it took,
// and an account's rounds looked up without case.
constexpr const char* kSchemaV2 = R"(
CREATE UNIQUE INDEX accounts_name_nocase ON accounts(name COLLATE NOCASE);
ALTER TABLE settlements ADD COLUMN round_id TEXT;
ALTER TABLE settlements ADD COLUMN tax INTEGER NOT NULL DEFAULT 0;
CREATE UNIQUE INDEX settlements_round_id ON settlements(round_id);
ALTER TABLE coin_ledger ADD COLUMN round_id TEXT;
CREATE INDEX coin_ledger_round_id ON coin_ledger(round_id);
ALTER TABLE rounds ADD COLUMN round_key TEXT;
CREATE UNIQUE INDEX rounds_round_key ON rounds(round_key);
DROP INDEX IF EXISTS round_seats_account;
CREATE INDEX round_seats_account_nocase ON round_seats(account COLLATE NOCASE, round_id);
CREATE TABLE schema_version(version INTEGER NOT NULL);
INSERT INTO schema_version(version) VALUES(2);
)";

// Version 3: several servers over one store (the same tables as
// PostgreSQL's, though a SQLite file serves one server): their heartbeats,
// seat codes handed out for another server, and who sits where.
constexpr const char* kSchemaV3 = R"(
CREATE TABLE servers(
  name TEXT PRIMARY KEY,
  host TEXT NOT NULL,
  port INTEGER NOT NULL,
  tables INTEGER NOT NULL,
  table_list TEXT NOT NULL,
  heartbeat_at INTEGER NOT NULL);
CREATE TABLE login_codes(
  account TEXT PRIMARY KEY COLLATE NOCASE,
  code_hash TEXT NOT NULL,
  server TEXT NOT NULL,
  table_index INTEGER NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE TABLE seated(
  account TEXT PRIMARY KEY COLLATE NOCASE,
  server TEXT NOT NULL,
  since INTEGER NOT NULL);
UPDATE schema_version SET version = 3;
)";

// Version 4: a server shutting down says so, and is no longer offered.
constexpr const char* kSchemaV4 = R"(
ALTER TABLE servers ADD COLUMN draining INTEGER NOT NULL DEFAULT 0;
UPDATE schema_version SET version = 4;
)";

// Version 5: new rounds' records are packed BLOBs in the same column (SQLite
// keeps a BLOB as it is in a TEXT column); those kept as JSON text stay as
// they are. Nothing to change but the version, which keeps older servers,
// that would read the BLOBs as text, away.
constexpr const char* kSchemaV5 = R"(
UPDATE schema_version SET version = 5;
)";

// Version 6: fewer index entries a round. A round's row keeps the accounts
// of its people (`players`, one a line; bots have none), and each person's
// seat is one row of `round_players`, keyed by account and round and
// carrying what "my rounds" lists, the other two nicknames included, so that
// the list is one range of one table. Bots get no seat rows: they never log
// in to ask for their rounds and the leaderboard leaves them out. The
// `settled_at` indexes go (round ids grow with time: pruning takes the
// oldest ids, the leaderboard finds its first round by id) and so does
// `round_key`: the settlement's unique round id, written first in the same
// transaction, already keeps a round to one record. The old seat rows move
// over; the round ids stay as they were.
constexpr const char* kSchemaV6 = R"(
CREATE TABLE round_players(
  account TEXT NOT NULL COLLATE NOCASE,
  round_id INTEGER NOT NULL,
  seat INTEGER NOT NULL,
  role TEXT NOT NULL,
  coins_delta INTEGER NOT NULL,
  won INTEGER NOT NULL,
  abandoned INTEGER NOT NULL,
  other1 TEXT NOT NULL,
  other2 TEXT NOT NULL,
  PRIMARY KEY(account, round_id, seat)) WITHOUT ROWID;
INSERT INTO round_players
  SELECT s.account, s.round_id, s.seat, s.role, s.coins_delta, s.won, s.abandoned,
    COALESCE((SELECT o.nickname FROM round_seats o WHERE o.round_id = s.round_id AND o.seat <> s.seat
              ORDER BY o.seat LIMIT 1), ''),
    COALESCE((SELECT o.nickname FROM round_seats o WHERE o.round_id = s.round_id AND o.seat <> s.seat
              ORDER BY o.seat LIMIT 1 OFFSET 1), '')
  FROM round_seats s WHERE s.bot = 0;
DROP INDEX IF EXISTS rounds_round_key;
DROP INDEX IF EXISTS rounds_settled_at;
ALTER TABLE rounds DROP COLUMN round_key;
ALTER TABLE rounds ADD COLUMN players TEXT;
UPDATE rounds SET players = (SELECT group_concat(account, char(10)) FROM
  (SELECT account FROM round_seats WHERE round_id = rounds.id AND bot = 0 ORDER BY seat));
DROP TABLE round_seats;
UPDATE schema_version SET version = 6;
)";

#define VELMORA_ACCOUNT_COLUMNS                                                         \
  "name, nickname, avatar, sex, location, title, points, credit, coins, level, logins, " \
  "disconnections, wins, losses, voice1, voice2, bot"

constexpr const char* kFindAccount = "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE name = ? COLLATE NOCASE";
constexpr const char* kBotAccounts = "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE bot = 1";
// An upsert, so that the password hash (not part of Account) stays.
constexpr const char* kWriteAccount =
    "INSERT INTO accounts(" VELMORA_ACCOUNT_COLUMNS
    ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(name) DO UPDATE SET "
    "nickname=excluded.nickname, avatar=excluded.avatar, sex=excluded.sex, "
    "location=excluded.location, title=excluded.title, points=excluded.points, "
    "credit=excluded.credit, coins=excluded.coins, level=excluded.level, "
    "logins=excluded.logins, disconnections=excluded.disconnections, wins=excluded.wins, "
    "losses=excluded.losses, voice1=excluded.voice1, voice2=excluded.voice2, bot=excluded.bot";
#undef VELMORA_ACCOUNT_COLUMNS

Account readRow(Statement& s) {
  Account a;
  a.name = s.text(0);
  a.nickname = s.text(1);
  a.avatar = s.text(2);
  a.sex = static_cast<int>(s.integer(3));
  a.location = s.text(4);
  a.title = s.text(5);
  a.points = s.integer(6);
  a.credit = s.integer(7);
  a.coins = s.integer(8);
  a.level = static_cast<int>(s.integer(9));
  a.logins = static_cast<int>(s.integer(10));
  a.disconnections = static_cast<int>(s.integer(11));
  a.wins = static_cast<int>(s.integer(12));
  a.losses = static_cast<int>(s.integer(13));
  a.voice1 = s.text(14);
  a.voice2 = s.text(15);
  a.bot = s.integer(16) != 0;
  return a;
}

}  // namespace

SqliteAccountStore::SqliteAccountStore(const std::string& path, std::int64_t startCoins,
                                       std::array<std::int64_t, 40> levelThresholds)
    : startCoins_(startCoins), thresholds_(levelThresholds) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  try {
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    migrate();
  } catch (...) {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteAccountStore::~SqliteAccountStore() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

bool SqliteAccountStore::hasTable(const char* name) {
  Statement s(prepared("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
  s.bind(1, std::string(name));
  return s.step();
}

bool SqliteAccountStore::hasColumn(const char* table, const char* column) {
  Statement s(prepared("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"));
  s.bind(1, std::string(table)).bind(2, std::string(column));
  return s.step();
}

int SqliteAccountStore::schemaVersion() {
  if (!hasTable("schema_version")) return hasTable("accounts") ? 1 : 0;
  Statement s(prepared("SELECT MAX(version) FROM schema_version"));
  s.step();
  return static_cast<int>(s.integer(0));
}

void SqliteAccountStore::migrate() {
  const int found = schemaVersion();
  if (found > kSchemaVersion)
    throw std::runtime_error("the database's schema is version " + std::to_string(found) +
                             ", newer than this server knows (" + std::to_string(kSchemaVersion) +
                             "): run a newer server");
  if (found == kSchemaVersion) return;
  exec("BEGIN IMMEDIATE");
  try {
    if (found < 2) {
      exec(kSchemaV1);
      // Databases from before passwords lack the column; their accounts take
      // the password of their next seat request.
      if (!hasColumn("accounts", "password_hash")) exec("ALTER TABLE accounts ADD COLUMN password_hash TEXT");
      exec(kSchemaV2);
    }
    if (found < 3) exec(kSchemaV3);
    if (found < 4) exec(kSchemaV4);
    if (found < 5) exec(kSchemaV5);
    exec(kSchemaV6);
    exec("COMMIT");
  } catch (const std::exception& e) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw std::runtime_error(std::string("cannot bring the schema up to version ") + std::to_string(kSchemaVersion) +
                             ": " + e.what());
  }
}

void SqliteAccountStore::recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter,
                                     const std::string& reason, const std::string& roundId) {
  Statement s(prepared("INSERT INTO coin_ledger(account, delta, coins_after, reason, at, round_id) "
                       "VALUES(?, ?, ?, ?, strftime('%s','now'), NULLIF(?, ''))"));
  s.bind(1, name).bind(2, delta).bind(3, coinsAfter).bind(4, reason).bind(5, roundId).step();
}

sqlite3_stmt* SqliteAccountStore::prepared(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
  }
  statements_.emplace(sql, stmt);
  return stmt;
}

void SqliteAccountStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

std::optional<Account> SqliteAccountStore::find(const std::string& name) {
  Statement s(prepared(kFindAccount));
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return readRow(s);
}

std::vector<Account> SqliteAccountStore::bots() {
  Statement s(prepared(kBotAccounts));
  std::vector<Account> out;
  while (s.step()) out.push_back(readRow(s));
  return out;
}

void SqliteAccountStore::write(const Account& a) {
  Statement s(prepared(kWriteAccount));
  s.bind(1, a.name).bind(2, a.nickname).bind(3, a.avatar).bind(4, std::int64_t{a.sex});
  s.bind(5, a.location).bind(6, a.title).bind(7, a.points).bind(8, a.credit).bind(9, a.coins);
  s.bind(10, std::int64_t{a.level}).bind(11, std::int64_t{a.logins}).bind(12, std::int64_t{a.disconnections});
  s.bind(13, std::int64_t{a.wins}).bind(14, std::int64_t{a.losses}).bind(15, a.voice1).bind(16, a.voice2);
  s.bind(17, std::int64_t{a.bot ? 1 : 0});
  s.step();
}

Account SqliteAccountStore::findOrCreate(const std::string& name, bool bot) {
  if (auto existing = find(name)) return *existing;
  Account a = newAccount(name, bot, startCoins_, thresholds_);
  // The grant and its ledger row go in together.
  Statement(prepared("BEGIN IMMEDIATE")).step();
  try {
    write(a);
    recordCoins(a.name, a.coins, a.coins, "start grant");
    Statement(prepared("COMMIT")).step();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return a;
}

std::optional<std::string> SqliteAccountStore::passwordHash(const std::string& name) {
  Statement s(prepared(
      "SELECT password_hash FROM accounts WHERE name = ? COLLATE NOCASE AND password_hash IS NOT NULL"));
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

bool SqliteAccountStore::setPasswordIfNone(const std::string& name, const std::string& hash) {
  findOrCreate(name);
  Statement s(prepared(
      "UPDATE accounts SET password_hash = ? WHERE name = ? COLLATE NOCASE AND password_hash IS NULL"));
  s.bind(1, hash).bind(2, name).step();
  return sqlite3_changes(db_) == 1;
}

void SqliteAccountStore::countLogin(const std::string& name) {
  Statement s(prepared("UPDATE accounts SET logins = logins + 1 WHERE name = ? COLLATE NOCASE"));
  s.bind(1, name).step();
}

void SqliteAccountStore::countDisconnection(const std::string& name) {
  Statement s(prepared("UPDATE accounts SET disconnections = disconnections + 1 WHERE name = ? COLLATE NOCASE"));
  s.bind(1, name).step();
}

void SqliteAccountStore::refillCoins(const std::string& name, std::int64_t coins) {
  Statement(prepared("BEGIN IMMEDIATE")).step();
  try {
    auto account = find(name);
    if (!account) throw std::runtime_error("no account " + name);
    Statement s(prepared("UPDATE accounts SET coins = ? WHERE name = ?"));
    s.bind(1, coins).bind(2, account->name).step();
    recordCoins(account->name, coins - account->coins, coins, "refill");
    Statement(prepared("COMMIT")).step();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::int64_t SqliteAccountStore::ledgerSum(const std::string& name) {
  Statement s(prepared("SELECT COALESCE(SUM(delta), 0) FROM coin_ledger WHERE account = "
                       "(SELECT name FROM accounts WHERE name = ? COLLATE NOCASE)"));
  s.bind(1, name);
  s.step();
  return s.integer(0);
}

// Inside the caller's transaction; throws when the settlement cannot be
// written (then the caller undoes what it wrote).
SettlementOutcome SqliteAccountStore::settle(const SettlementRequest& request) {
  SettlementOutcome outcome;
  {
    Statement s(prepared("INSERT INTO settlements(round_id, settled_at, summary, tax) "
                         "VALUES(?, strftime('%s','now'), ?, ?) ON CONFLICT(round_id) DO NOTHING"));
    s.bind(1, request.roundId).bind(2, request.summary).bind(3, request.tax).step();
  }
  outcome.alreadyRecorded = sqlite3_changes(db_) == 0;
  std::string reason = "round";
  if (!outcome.alreadyRecorded && request.round)
    reason += " " + std::to_string(insertRound(*request.round));
  for (const auto& change : request.changes) {
    auto account = find(change.name);
    if (!account) throw std::runtime_error("no account " + change.name);
    if (!outcome.alreadyRecorded) {
      const std::int64_t before = account->coins;
      account->coins = std::max<std::int64_t>(0, account->coins + change.coinsDelta);
      if (account->coins != before)
        recordCoins(account->name, account->coins - before, account->coins, reason, request.roundId);
      // Points follow the final amounts and, as the client shows them,
      // never drop below 1 once they would go negative.
      account->points += change.coinsDelta;
      if (account->points < 0) account->points = 1;
      account->level = levelForPoints(account->points, thresholds_);
      if (change.won) ++account->wins;
      if (change.lost) ++account->losses;
      write(*account);
    }
    outcome.after.push_back(*account);
  }
  return outcome;
}

std::optional<SettlementOutcome> SqliteAccountStore::applySettlement(const SettlementRequest& request) {
  const SettlementRequest* one[] = {&request};
  return std::move(applySettlements(one).front());
}

std::vector<std::optional<SettlementOutcome>> SqliteAccountStore::applySettlements(
    std::span<const SettlementRequest* const> requests) {
  std::vector<std::optional<SettlementOutcome>> outcomes(requests.size());
  try {
    Statement(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return outcomes;
  }
  // A settlement alone needs no savepoint: its failure undoes the transaction.
  const bool apart = requests.size() > 1;
  try {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (!apart) {
        outcomes[i] = settle(*requests[i]);
        continue;
      }
      Statement(prepared("SAVEPOINT settlement")).step();
      try {
        outcomes[i] = settle(*requests[i]);
      } catch (const std::exception&) {
        outcomes[i].reset();
        Statement(prepared("ROLLBACK TO settlement")).step();
      }
      Statement(prepared("RELEASE settlement")).step();
    }
    Statement(prepared("COMMIT")).step();
    return outcomes;
  } catch (const std::exception&) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::vector<std::optional<SettlementOutcome>>(requests.size());
  }
}

std::uint64_t SqliteAccountStore::lastRoundSequence(const std::string& server) {
  // Round ids are "NAME:N"; the part after the last ':' is the sequence.
  Statement s(prepared("SELECT COALESCE(MAX(CAST(substr(round_id, length(?1) + 2) AS INTEGER)), 0) "
                       "FROM settlements WHERE substr(round_id, 1, length(?1) + 1) = ?1 || ':'"));
  s.bind(1, server);
  s.step();
  return static_cast<std::uint64_t>(s.integer(0));
}

AuditFigures SqliteAccountStore::auditFigures() {
  AuditFigures figures;
  {
    Statement s(prepared("SELECT a.name, a.coins, COALESCE((SELECT SUM(delta) FROM coin_ledger l "
                         "WHERE l.account = a.name), 0) FROM accounts a ORDER BY a.name"));
    while (s.step()) figures.accounts.push_back({s.text(0), s.integer(1), s.integer(2)});
  }
  {
    Statement s(prepared("SELECT st.round_id, COALESCE(SUM(l.delta), 0), "
                         "COALESCE(SUM(CASE WHEN l.delta > 0 THEN l.delta ELSE 0 END), 0), st.tax "
                         "FROM settlements st LEFT JOIN coin_ledger l ON l.round_id = st.round_id "
                         "WHERE st.round_id IS NOT NULL GROUP BY st.id ORDER BY st.id"));
    while (s.step()) figures.settlements.push_back({s.text(0), s.integer(1), s.integer(2), s.integer(3)});
  }
  {
    Statement s(prepared("SELECT COUNT(*) FROM settlements"));
    s.step();
    figures.settlementCount = s.integer(0);
  }
  return figures;
}

}  // namespace velmora::server
