/*
 * Keeps accounts, the coin ledger, settlements, kept rounds and the tables shared by several
 * servers in PostgreSQL through libpq. The constructor connects and migrates the schema under an
 * advisory lock. Every call then goes through run (send, then answer), and its failures become
 * StoreConnectionLost when the connection is down and std::runtime_error otherwise. transaction
 * wraps bodies in BEGIN and COMMIT and rolls back only in the second case. Settlements first try a
 * pipelined path: lock and read the accounts, then write everything together with the COMMIT. If
 * that fails, they fall back to one savepoint per settlement. The statements prepared for that
 * path belong to the connection, so reconnect forgets them.
 */
#include "server/store/postgres/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velmora::server {
namespace {

// Version 1 is the base. Every later script ends by raising schema_version, and migrate runs those
// above the version it finds.
constexpr const char* kSchemaV1 = R"(
CREATE TABLE accounts(
  name TEXT PRIMARY KEY,
  nickname TEXT NOT NULL,
  avatar TEXT NOT NULL,
  sex INTEGER NOT NULL,
  location TEXT NOT NULL,
  title TEXT NOT NULL,
  points BIGINT NOT NULL,
  credit BIGINT NOT NULL,
  coins BIGINT NOT NULL,
  level INTEGER NOT NULL,
  logins INTEGER NOT NULL,
  disconnections INTEGER NOT NULL,
  wins INTEGER NOT NULL,
  losses INTEGER NOT NULL,
  voice1 TEXT NOT NULL,
  voice2 TEXT NOT NULL,
  bot INTEGER NOT NULL,
  password_hash TEXT);
CREATE TABLE settlements(
  id BIGSERIAL PRIMARY KEY,
  settled_at BIGINT NOT NULL,
  summary TEXT NOT NULL);
CREATE TABLE coin_ledger(
  id BIGSERIAL PRIMARY KEY,
  account TEXT NOT NULL,
  delta BIGINT NOT NULL,
  coins_after BIGINT NOT NULL,
  reason TEXT NOT NULL,
  at BIGINT NOT NULL);
CREATE INDEX coin_ledger_account ON coin_ledger(account);
CREATE TABLE schema_version(version INTEGER NOT NULL);
INSERT INTO schema_version(version) VALUES(1);
)";

// The same steps as the SQLite store's version 2; the rounds (which SQLite
// databases may have from before versions) come with it. A round's record
// is kept as text, byte for byte as the server wrote it.
constexpr const char* kSchemaV2 = R"(
CREATE UNIQUE INDEX accounts_name_nocase ON accounts(lower(name));
ALTER TABLE settlements ADD COLUMN round_id TEXT UNIQUE;
ALTER TABLE settlements ADD COLUMN tax BIGINT NOT NULL DEFAULT 0;
ALTER TABLE coin_ledger ADD COLUMN round_id TEXT;
CREATE INDEX coin_ledger_round_id ON coin_ledger(round_id);
CREATE TABLE rounds(
  id BIGSERIAL PRIMARY KEY,
  settled_at BIGINT NOT NULL,
  protocol TEXT NOT NULL,
  abandoned INTEGER NOT NULL,
  record TEXT NOT NULL,
  round_key TEXT UNIQUE);
CREATE INDEX rounds_settled_at ON rounds(settled_at);
CREATE TABLE round_seats(
  round_id BIGINT NOT NULL,
  seat INTEGER NOT NULL,
  account TEXT NOT NULL,
  nickname TEXT NOT NULL,
  bot INTEGER NOT NULL,
  role TEXT NOT NULL,
  coins_delta BIGINT NOT NULL,
  won INTEGER NOT NULL,
  abandoned INTEGER NOT NULL,
  settled_at BIGINT NOT NULL,
  PRIMARY KEY(round_id, seat));
CREATE INDEX round_seats_account ON round_seats(lower(account), round_id);
CREATE INDEX round_seats_settled_at ON round_seats(settled_at);
UPDATE schema_version SET version = 2;
)";

// Version 3: several servers over one store: their heartbeats (stamped
// with the database's clock), seat codes for another server (their hashes),
// and who sits where.
constexpr const char* kSchemaV3 = R"(
CREATE TABLE servers(
  name TEXT PRIMARY KEY,
  host TEXT NOT NULL,
  port INTEGER NOT NULL,
  tables INTEGER NOT NULL,
  table_list TEXT NOT NULL,
  heartbeat_at BIGINT NOT NULL);
CREATE TABLE login_codes(
  account_key TEXT PRIMARY KEY,
  code_hash TEXT NOT NULL,
  server TEXT NOT NULL,
  table_index INTEGER NOT NULL,
  expires_at BIGINT NOT NULL);
CREATE TABLE seated(
  account_key TEXT PRIMARY KEY,
  server TEXT NOT NULL,
  since BIGINT NOT NULL);
UPDATE schema_version SET version = 3;
)";

// Version 4: a server shutting down says so, and is no longer offered.
constexpr const char* kSchemaV4 = R"(
ALTER TABLE servers ADD COLUMN draining INTEGER NOT NULL DEFAULT 0;
UPDATE schema_version SET version = 4;
)";

// Version 5: a round's record is kept packed, as bytes; the JSON text of the
// rounds kept before becomes the bytes of that text, which are served as
// they are.
constexpr const char* kSchemaV5 = R"(
ALTER TABLE rounds ALTER COLUMN record TYPE bytea USING convert_to(record, 'UTF8');
UPDATE schema_version SET version = 5;
)";

// Version 6: fewer index entries a round, as in the SQLite store's version
// 6: the accounts of a round's people in its row, one `round_players` row
// per person's seat keyed by account and round (bots have none), no
// `settled_at` indexes (round ids grow with time) and no `round_key` (the
// settlement's unique round id keeps a round to one record). The old seat
// rows move over; the round ids stay as they were.
constexpr const char* kSchemaV6 = R"(
CREATE TABLE round_players(
  account_key TEXT NOT NULL,
  round_id BIGINT NOT NULL,
  seat INTEGER NOT NULL,
  role TEXT NOT NULL,
  coins_delta BIGINT NOT NULL,
  won INTEGER NOT NULL,
  abandoned INTEGER NOT NULL,
  other1 TEXT NOT NULL,
  other2 TEXT NOT NULL,
  PRIMARY KEY(account_key, round_id, seat));
INSERT INTO round_players
  SELECT lower(s.account), s.round_id, s.seat, s.role, s.coins_delta, s.won, s.abandoned,
    COALESCE((SELECT o.nickname FROM round_seats o WHERE o.round_id = s.round_id AND o.seat <> s.seat
              ORDER BY o.seat LIMIT 1), ''),
    COALESCE((SELECT o.nickname FROM round_seats o WHERE o.round_id = s.round_id AND o.seat <> s.seat
              ORDER BY o.seat LIMIT 1 OFFSET 1), '')
  FROM round_seats s WHERE s.bot = 0;
ALTER TABLE rounds DROP COLUMN round_key;
DROP INDEX rounds_settled_at;
ALTER TABLE rounds ADD COLUMN players TEXT;
UPDATE rounds r SET players = p.names
  FROM (SELECT round_id, string_agg(account, E'\n' ORDER BY seat) AS names FROM round_seats
        WHERE bot = 0 GROUP BY round_id) p
  WHERE p.round_id = r.id;
DROP TABLE round_seats;
UPDATE schema_version SET version = 6;
)";

// Any number that names a migration step: servers starting at once take
// turns at it.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7401220022)";

// Result::account reads these columns by position 0..16, so the order here and there must match.
// kLockBooks repeats the same list.
#define VELMORA_ACCOUNT_COLUMNS                                                         \
  "name, nickname, avatar, sex, location, title, points, credit, coins, level, logins, " \
  "disconnections, wins, losses, voice1, voice2, bot"
constexpr const char* kFindAccount =
    "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE lower(name) = lower($1)";
// FOR UPDATE holds the row until the transaction ends, so no settlement can come between
// refillCoins' read and its write.
constexpr const char* kLockAccount =
    "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE lower(name) = lower($1) FOR UPDATE";
constexpr const char* kBotAccounts = "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE bot = 1";
// RETURNING yields a row only when the insert happened. A name already taken in any case, blocked
// by the unique lower(name) index, gives none, and findOrCreate reads that as the account having
// been created elsewhere.
constexpr const char* kCreateAccount =
    "INSERT INTO accounts(" VELMORA_ACCOUNT_COLUMNS
    ") VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17) ON CONFLICT DO NOTHING RETURNING name";
#undef VELMORA_ACCOUNT_COLUMNS

// libpq returns SQL NULL as an empty string, and that reads as 0 here, as does a missing value.
// Any other text goes through stoll.
std::int64_t toInt(const char* text) { return text && *text ? std::stoll(text) : 0; }

// Bytes as a bytea parameter in text form (\x, then two hex digits a
// byte), and back from encode(..., 'hex').
std::string byteaText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  // For example, the bytes 0x01 and 0xAB become the text \x01ab.
  std::string text = "\\x";
  text.reserve(2 + 2 * bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += kHex[b >> 4];
    text += kHex[b & 0xF];
  }
  return text;
}
std::string fromHex(std::string_view text) {
  // Letters are lowered with | 0x20, so "4A" and "4a" both give 74.
  const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  if (text.size() % 2 != 0) throw std::runtime_error("PostgreSQL: odd hex text");
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2)
    bytes += static_cast<char>(digit(text[i]) * 16 + digit(text[i + 1]));
  return bytes;
}

}  // namespace

// One result, cleared when done.
class PostgresAccountStore::Result {
 public:
  // Owns one pg_result. The move leaves the source empty so that only one destructor clears it,
  // and PQclear does nothing with a null.
  explicit Result(pg_result* r) : r_(r) {}
  Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
  ~Result() { PQclear(r_); }
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const { return PQgetvalue(r_, row, col); }
  std::int64_t integer(int row, int col) const { return toInt(PQgetvalue(r_, row, col)); }
  // PQcmdTuples gives the affected-row count as text, which is empty for commands without one and
  // then reads as 0.
  int changed() const { return static_cast<int>(toInt(PQcmdTuples(r_))); }

  Account account(int row) const {
    Account a;
    a.name = text(row, 0);
    a.nickname = text(row, 1);
    a.avatar = text(row, 2);
    a.sex = static_cast<int>(integer(row, 3));
    a.location = text(row, 4);
    a.title = text(row, 5);
    a.points = integer(row, 6);
    a.credit = integer(row, 7);
    a.coins = integer(row, 8);
    a.level = static_cast<int>(integer(row, 9));
    a.logins = static_cast<int>(integer(row, 10));
    a.disconnections = static_cast<int>(integer(row, 11));
    a.wins = static_cast<int>(integer(row, 12));
    a.losses = static_cast<int>(integer(row, 13));
    a.voice1 = text(row, 14);
    a.voice2 = text(row, 15);
    a.bot = integer(row, 16) != 0;
    return a;
  }

 private:
  pg_result* r_;
};

PostgresAccountStore::PostgresAccountStore(const std::string& address, std::int64_t startCoins,
                                           std::array<std::int64_t, 40> levelThresholds)
    : startCoins_(startCoins), thresholds_(levelThresholds), address_(address) {
  // PQconnectdb returns an object even when it fails, and that object must still be finished. The
  // error message loses its trailing newlines before the throw.
  conn_ = PQconnectdb(address.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    conn_ = nullptr;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw std::runtime_error("cannot connect to PostgreSQL: " + message);
  }
  // A refused schema throws out of the constructor, where no destructor runs.
  try {
    // Notices below warning level are no longer sent to this client.
    run("SET client_min_messages = warning");
    migrate();
  } catch (...) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

PostgresAccountStore::~PostgresAccountStore() { PQfinish(conn_); }

bool PostgresAccountStore::reconnect() {
  // A connection lost in the middle of a pipeline is not reset but opened
  // anew, which leaves nothing of the pipeline behind.
  if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) {
    PQfinish(conn_);
    conn_ = PQconnectdb(address_.c_str());
  } else {
    PQreset(conn_);
  }
  // Prepared statements belong to the server session, which is gone either way, so the settlement
  // path must prepare them again.
  settlementsPrepared_ = false;
  // On false, conn_ stays open but bad. The next call then fails as StoreConnectionLost, and
  // reconnect may be tried again.
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  try {
    run("SET client_min_messages = warning");
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

template <class Body>
auto PostgresAccountStore::transaction(Body&& body, const char* begin) {
  // begin is sent as it stands, so auditFigures can open its transaction with its own isolation
  // level.
  run(begin);
  try {
    // Bodies that return nothing and bodies that return a value share the commit and rollback
    // paths. A value is returned only after the COMMIT has succeeded.
    if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
      body();
      commit();
    } else {
      auto answer = body();
      commit();
      return answer;
    }
  } catch (const StoreConnectionLost&) {
    // No ROLLBACK is sent on a lost connection, because it could not be sent; the database ends
    // the open transaction itself.
    throw;
  } catch (...) {
    // Any other failure rolls back before it is rethrown, which leaves the connection outside a
    // transaction.
    rollback();
    throw;
  }
}

template <class Body>
auto PostgresAccountStore::transactionOrNothing(Body&& body) {
  using Answer = std::invoke_result_t<Body&>;
  try {
    return transaction(std::forward<Body>(body));
  } catch (const StoreConnectionLost&) {
    throw;
  } catch (const std::exception&) {
    // A value-initialised answer: nullopt for an optional, an empty vector for a list, 0 for
    // pruneRounds' count.
    return Answer{};
  }
}

PostgresAccountStore::Result PostgresAccountStore::run(const char* sql, const std::vector<std::string>& params) {
  send(sql, params);
  return answer();
}

void PostgresAccountStore::send(const char* sql, const std::vector<std::string>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p.c_str());
  // Parameters and results are all in text format: no types, lengths or formats are given, and the
  // result format is 0.
  if (!PQsendQueryParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
    fail(nullptr);
}

namespace {
bool succeeded(pg_result* r) {
  // A null result, where no result could be had, counts as a fatal error.
  const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// One statement's results read to their end, as PQexec answers: the first
// failure, else the last result.
pg_result* statementAnswer(pg_conn* conn) {
  pg_result* kept = nullptr;
  // In pipeline mode PQgetResult gives null after each statement's results, so this loop reads
  // exactly one statement. Outside pipeline mode it reads everything the query produced.
  while (pg_result* r = PQgetResult(conn)) {
    // Once a failure is kept, later results are cleared, and the failure is what the statement
    // answers.
    if (kept && !succeeded(kept)) {
      PQclear(r);
      continue;
    }
    PQclear(kept);
    kept = r;
  }
  return kept;
}
}  // namespace

PostgresAccountStore::Result PostgresAccountStore::answer() {
  pg_result* kept = statementAnswer(conn_);
  // fail always throws, so a Result is made only from a success.
  if (!succeeded(kept)) fail(kept);
  return Result(kept);
}

void PostgresAccountStore::fail(pg_result* raw) {
  // raw is cleared before the throw. The state of the connection, not of the result, decides
  // whether the caller sees a lost connection that it may retry after reconnect.
  std::string message = raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_);
  PQclear(raw);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  if (PQstatus(conn_) == CONNECTION_BAD) throw StoreConnectionLost("PostgreSQL connection lost: " + message);
  throw std::runtime_error("PostgreSQL: " + message);
}

void PostgresAccountStore::commit() {
  send("COMMIT", {});
  // When set, commitSent_ is handed the socket after the COMMIT is flushed and before its answer
  // is read.
  if (commitSent_) {
    PQflush(conn_);
    commitSent_(PQsocket(conn_));
  }
  answer();
}

int PostgresAccountStore::schemaVersion() {
  // An empty database has no schema_version table and is reported as version 0. "t" is
  // PostgreSQL's text for true.
  if (run("SELECT to_regclass('schema_version') IS NOT NULL").text(0, 0) != "t") return 0;
  return static_cast<int>(run("SELECT MAX(version) FROM schema_version").integer(0, 0));
}

void PostgresAccountStore::migrate() {
  // Multi-statement scripts go through the simple protocol.
  auto script = [this](const char* sql) {
    pg_result* r = PQexec(conn_, sql);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string message = ok ? "" : (r ? PQresultErrorMessage(r) : PQerrorMessage(conn_));
    PQclear(r);
    if (!ok) throw std::runtime_error("PostgreSQL: " + message);
  };
  transaction([&] {
    // The advisory lock is held until the migration's transaction ends. A second server starting
    // at the same time waits here, then reads the version the first one left.
    run(kMigrationLock);
    const int found = schemaVersion();
    if (found > kSchemaVersion)
      throw std::runtime_error("the database's schema is version " + std::to_string(found) +
                               ", newer than this server knows (" + std::to_string(kSchemaVersion) +
                               "): run a newer server");
    // Each step runs once: a database at version 4 gets only the scripts for versions 5 and 6. All
    // steps run in this one transaction, so a failed step leaves the old schema whole.
    if (found < 1) script(kSchemaV1);
    if (found < 2) script(kSchemaV2);
    if (found < 3) script(kSchemaV3);
    if (found < 4) script(kSchemaV4);
    if (found < 5) script(kSchemaV5);
    if (found < 6) script(kSchemaV6);
  });
}

std::optional<Account> PostgresAccountStore::find(const std::string& name) {
  // Matching on lower(name) lets "Alice" find the row stored as "alice", and the unique
  // lower(name) index keeps the match to one row.
  auto r = run(kFindAccount, {name});
  if (r.rows() == 0) return std::nullopt;
  return r.account(0);
}

std::vector<Account> PostgresAccountStore::bots() {
  auto r = run(kBotAccounts);
  std::vector<Account> out;
  for (int i = 0; i < r.rows(); ++i) out.push_back(r.account(i));
  return out;
}

void PostgresAccountStore::recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter,
                                       const char* reason, const std::string& roundId) {
  // NULLIF stores an empty round id as NULL. Grant and refill rows therefore carry no round id,
  // and the audit's join on round_id leaves them out. The timestamp comes from the database's
  // clock.
  run("INSERT INTO coin_ledger(account, delta, coins_after, reason, at, round_id) "
      "VALUES($1, $2, $3, $4, extract(epoch from now())::bigint, NULLIF($5, ''))",
      {name, std::to_string(delta), std::to_string(coinsAfter), reason, roundId});
}

Account PostgresAccountStore::findOrCreate(const std::string& name, bool bot) {
  // The common case needs one read and no transaction.
  if (auto existing = find(name)) return *existing;
  Account a = newAccount(name, bot, startCoins_, thresholds_);
  // The grant and its ledger row go in together; another server creating
  // the same account at once makes this insert do nothing.
  transaction([&] {
    auto created = run(kCreateAccount, {a.name, a.nickname, a.avatar, std::to_string(a.sex), a.location, a.title,
                                        std::to_string(a.points), std::to_string(a.credit), std::to_string(a.coins),
                                        std::to_string(a.level), "0", "0", "0", "0", a.voice1, a.voice2,
                                        a.bot ? "1" : "0"});
    // Only the call whose insert took effect writes the grant's ledger row, so the grant is
    // counted once.
    if (created.rows() == 1) recordCoins(a.name, a.coins, a.coins, "start grant", {});
  });
  // Read again so that the answer is the row as stored, with the name as first given, whoever
  // created it.
  auto now = find(name);
  if (!now) throw std::runtime_error("account " + name + " vanished");
  return *now;
}

std::optional<std::string> PostgresAccountStore::passwordHash(const std::string& name) {
  // An account without a hash answers nothing, just as a missing account does.
  auto r = run("SELECT password_hash FROM accounts WHERE lower(name) = lower($1) AND password_hash IS NOT NULL",
               {name});
  if (r.rows() == 0) return std::nullopt;
  return r.text(0, 0);
}

bool PostgresAccountStore::setPasswordIfNone(const std::string& name, const std::string& hash) {
  // The account may not exist yet, and creating it first gives the update a row to change.
  findOrCreate(name);
  // IS NULL keeps an existing hash. Exactly one changed row means this hash is now the account's.
  return run("UPDATE accounts SET password_hash = $1 WHERE lower(name) = lower($2) AND password_hash IS NULL",
             {hash, name})
             .changed() == 1;
}

void PostgresAccountStore::countLogin(const std::string& name) {
  // An unknown name changes no row, and nothing reports that.
  run("UPDATE accounts SET logins = logins + 1 WHERE lower(name) = lower($1)", {name});
}

void PostgresAccountStore::countDisconnection(const std::string& name) {
  run("UPDATE accounts SET disconnections = disconnections + 1 WHERE lower(name) = lower($1)", {name});
}

void PostgresAccountStore::refillCoins(const std::string& name, std::int64_t coins) {
  transaction([&] {
    auto r = run(kLockAccount, {name});
    // An unknown account throws inside the transaction, which then rolls back.
    if (r.rows() == 0) throw std::runtime_error("no account " + name);
    const Account account = r.account(0);
    // The update and the ledger row use the stored name, not the name asked with, so the ledger
    // row matches how ledgerSum and the audit look rows up. The ledger gets the difference: an
    // account with 120 coins refilled to 10000 gets a row of +9880.
    run("UPDATE accounts SET coins = $1 WHERE name = $2", {std::to_string(coins), account.name});
    recordCoins(account.name, coins - account.coins, coins, "refill", {});
  });
}

std::int64_t PostgresAccountStore::ledgerSum(const std::string& name) {
  // The ledger is keyed by the stored name, so a name in any case is first mapped to it. When no
  // account matches, the sum covers no rows and gives 0.
  return run("SELECT COALESCE(SUM(delta), 0) FROM coin_ledger WHERE account = "
             "(SELECT name FROM accounts WHERE lower(name) = lower($1))",
             {name})
      .integer(0, 0);
}

// ---- settlements ---------------------------------------------------------------
//
// A group of settlements is one transaction. It first locks every account
// the group changes, in one order (lower(name) in the "C" order, which is
// accountKey's order: names are ASCII), so that two servers' groups that
// share an account (a bot, say) never wait on each other in a circle, and
// reads them; in the same round trip it asks which of the round ids are
// paid already. Those locks are held to the commit, so the figures read are
// the figures written over: each settlement's new coins, points, level,
// wins and losses are worked out here, in order, and one statement a
// settlement writes its row, its ledger rows and its accounts. Those
// statements and the COMMIT go out together, in the second round trip.
//
// A round id is paid once whatever happens to an answer: the settlements
// row is unique by round id. A retry after a lost connection first waits
// for the locks of the transaction it retries (the database ends that one
// either way), and then sees its rows if it committed. Should a settlement
// fail all the same (an account gone, a round id written meanwhile), the
// group is rolled back and written again one settlement at a time, each
// under a savepoint, so that only the failing one is left out.

namespace {

// Names with no account return no row, which Books::knows then notices. A name listed twice still
// locks its row once.
constexpr const char* kLockBooks =
    "SELECT name, nickname, avatar, sex, location, title, points, credit, coins, level, logins, "
    "disconnections, wins, losses, voice1, voice2, bot FROM accounts "
    "WHERE lower(name) = ANY(SELECT lower(n) FROM unnest($1::text[]) n) ORDER BY lower(name) COLLATE \"C\" FOR UPDATE";
constexpr const char* kPaidAlready = "SELECT round_id FROM settlements WHERE round_id = ANY($1::text[])";
// $1 round id, $2 the ledger rows' reason, $3-$5 the ledger rows, $6-$11
// the accounts' new figures.
#define VELMORA_SETTLEMENT_CHANGES                                                                        \
  "ledger AS (INSERT INTO coin_ledger(account, delta, coins_after, reason, at, round_id) "                \
  "SELECT account, delta, coins_after, $2, extract(epoch from now())::bigint, $1 "                        \
  "FROM unnest($3::text[], $4::bigint[], $5::bigint[]) AS c(account, delta, coins_after)) "               \
  "UPDATE accounts a SET coins = v.coins, points = v.points, level = v.level, wins = v.wins, "           \
  "losses = v.losses FROM unnest($6::text[], $7::bigint[], $8::bigint[], $9::integer[], $10::integer[], " \
  "$11::integer[]) AS v(name, coins, points, level, wins, losses) WHERE a.name = v.name"
// The settlement's row too ($12 summary, $13 tax): a round id paid already
// fails the statement.
constexpr const char* kWriteSettlement =
    "WITH settled AS (INSERT INTO settlements(round_id, settled_at, summary, tax) "
    "VALUES($1, extract(epoch from now())::bigint, $12, $13)), " VELMORA_SETTLEMENT_CHANGES;
// Used by settleCarefully, where kClaimRoundId has already written the settlement row.
constexpr const char* kWriteChanges = "WITH " VELMORA_SETTLEMENT_CHANGES;
#undef VELMORA_SETTLEMENT_CHANGES
// Nothing inserted, so changed() == 0, means the round id was paid before.
constexpr const char* kClaimRoundId =
    "INSERT INTO settlements(round_id, settled_at, summary, tax) "
    "VALUES($1, extract(epoch from now())::bigint, $2, $3) ON CONFLICT (round_id) DO NOTHING";

// An array parameter in text form.
std::string textArray(const std::vector<std::string>& items) {
  // Every item is quoted, and quotes and backslashes inside it get a backslash. That way commas,
  // braces, empty names and the word NULL survive: alice and bot-1 become {"alice","bot-1"}.
  std::string text = "{";
  for (const auto& item : items) {
    // size > 1 tells the later items from the first, because "{" alone has size 1.
    text += text.size() > 1 ? ",\"" : "\"";
    for (char c : item) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text + "}";
}
template <class Number>
std::string numberArray(const std::vector<Number>& items) {
  std::string text = "{";
  // 5 and -3 give {5,-3}, and an empty vector gives {}.
  for (const auto n : items) text += (text.size() > 1 ? "," : "") + std::to_string(n);
  return text + "}";
}

}  // namespace

// Holds the figures of the locked accounts, kept current as each settlement of the group is worked
// out, and the round ids already paid.
struct PostgresAccountStore::Books {
  // By accountKey.
  std::unordered_map<std::string, Account> accounts;
  std::unordered_set<std::string> paid;  // round ids

  // False when any changed account was not locked, which covers accounts that do not exist.
  bool knows(const SettlementRequest& request) const {
    return std::all_of(request.changes.begin(), request.changes.end(),
                       [&](const AccountChange& c) { return accounts.contains(accountKey(c.name)); });
  }
  // The accounts as they stand now, answered for a round id that was paid already.
  std::vector<Account> now(const SettlementRequest& request) const {
    std::vector<Account> after;
    for (const auto& change : request.changes) after.push_back(accounts.at(accountKey(change.name)));
    return after;
  }
};

namespace {

// What one settlement writes, worked out on the books as they stand, which
// it then updates. Its parameters for the write statements.
struct Written {
  std::vector<Account> after;
  std::vector<std::string> params;
};
// Changes are applied to the map in place, so a later settlement in the same group starts from
// this one's figures.
Written workOut(std::unordered_map<std::string, Account>& accounts, const SettlementRequest& request,
                const std::string& reason, const std::array<std::int64_t, 40>& thresholds) {
  std::vector<std::string> ledgerNames, names;
  std::vector<std::int64_t> deltas, coinsAfter, coins, points;
  std::vector<int> levels, wins, losses;
  std::vector<Account*> changed;
  for (const auto& change : request.changes) {
    Account& account = accounts.at(accountKey(change.name));
    const std::int64_t before = account.coins;
    // Coins never go below 0, and the ledger gets the change actually made. 300 coins and a delta
    // of -500 leave 0 and a ledger row of -300, which keeps the ledger's sum equal to the coins.
    // An unchanged balance writes no ledger row.
    account.coins = std::max<std::int64_t>(0, account.coins + change.coinsDelta);
    if (account.coins != before) {
      ledgerNames.push_back(account.name);
      deltas.push_back(account.coins - before);
      coinsAfter.push_back(account.coins);
    }
    // Points take the requested delta, not the capped one.
    account.points += change.coinsDelta;
    if (account.points < 0) account.points = 1;
    account.level = levelForPoints(account.points, thresholds);
    if (change.won) ++account.wins;
    if (change.lost) ++account.losses;
    // An account in two seats is updated once, with its figures after all its changes. Map entries
    // keep their address, so the pointers identify them.
    if (std::find(changed.begin(), changed.end(), &account) == changed.end()) changed.push_back(&account);
  }
  // One row an account, with its figures after the whole settlement.
  for (const Account* account : changed) {
    names.push_back(account->name);
    coins.push_back(account->coins);
    points.push_back(account->points);
    levels.push_back(account->level);
    wins.push_back(account->wins);
    losses.push_back(account->losses);
  }
  Written written;
  // after is read once all changes are done, so an account in two seats shows its final figures in
  // both.
  for (const auto& change : request.changes) written.after.push_back(accounts.at(accountKey(change.name)));
  // This order is $1 to $11 of the write statements. The caller appends the summary and the tax as
  // $12 and $13 for kWriteSettlement.
  written.params = {request.roundId,        reason,           textArray(ledgerNames), numberArray(deltas),
                    numberArray(coinsAfter), textArray(names), numberArray(coins),     numberArray(points),
                    numberArray(levels),     numberArray(wins), numberArray(losses)};
  return written;
}

}  // namespace

void PostgresAccountStore::prepareSettlements() {
  // Prepared once per connection, and reconnect clears the flag. kWriteChanges is not prepared,
  // because only the slower path uses it.
  if (settlementsPrepared_) return;
  for (const auto& [name, sql, count] : {std::tuple{"lock_books", kLockBooks, 1},
                                         std::tuple{"paid_already", kPaidAlready, 1},
                                         std::tuple{"write_settlement", kWriteSettlement, 13}}) {
    // The numbers are parameter counts. The types are inferred from the statements' casts.
    pg_result* r = PQprepare(conn_, name, sql, count, nullptr);
    if (!succeeded(r)) fail(r);
    PQclear(r);
  }
  settlementsPrepared_ = true;
}

template <class Queue>
std::vector<PostgresAccountStore::Result> PostgresAccountStore::pipeline(int statements, Queue&& queue, bool commits) {
  // statements must equal the number of statements queue sends, because each one is read as one
  // statement's answer before the sync.
  if (!PQenterPipelineMode(conn_)) fail(nullptr);
  queue();
  if (!PQpipelineSync(conn_) || PQflush(conn_) != 0) fail(nullptr);
  // By now the whole pipeline, its COMMIT included, has been sent.
  if (commits && commitSent_) commitSent_(PQsocket(conn_));
  // Every answer is read up to the sync, whatever failed on the way, so
  // that the connection is ready for the next statement.
  std::vector<Result> answers;
  pg_result* failure = nullptr;
  for (int i = 0; i < statements; ++i) {
    pg_result* kept = statementAnswer(conn_);
    if (!succeeded(kept)) {
      // Statements after a failure come back as PGRES_PIPELINE_ABORTED. Only the first real
      // failure is kept to report.
      if (!failure && (!kept || PQresultStatus(kept) != PGRES_PIPELINE_ABORTED)) {
        failure = kept;
        kept = nullptr;
      }
      PQclear(kept);
      // A dead connection has no more answers to give.
      if (PQstatus(conn_) == CONNECTION_BAD) break;
      continue;
    }
    // Only successes are collected, so indices shift after a failure. That case always ends in the
    // throw below.
    answers.emplace_back(kept);
  }
  if (PQstatus(conn_) == CONNECTION_BAD) fail(failure);
  // Reads up to the sync result. Null results in between are allowed, but a third one ends the
  // wait with an error.
  for (int empty = 0;;) {
    pg_result* r = PQgetResult(conn_);
    if (!r) {
      if (PQstatus(conn_) == CONNECTION_BAD) fail(failure);
      if (++empty > 2) {
        PQclear(failure);
        throw std::runtime_error("PostgreSQL: the pipeline's answers are out of step");
      }
      continue;
    }
    const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (synced) break;
  }
  // On failure to leave pipeline mode, the kept failure is cleared before the throw.
  if (!PQexitPipelineMode(conn_)) {
    PQclear(failure);
    fail(nullptr);
  }
  // The first failure is thrown only now, after the connection has left pipeline mode.
  if (failure) fail(failure);
  return answers;
}

PostgresAccountStore::Books PostgresAccountStore::lockBooks(std::span<const SettlementRequest* const> requests,
                                                            bool pipelined) {
  // Names are collected as given, duplicates included. The lock query folds them.
  std::vector<std::string> names, ids;
  for (const SettlementRequest* request : requests) {
    ids.push_back(request->roundId);
    for (const auto& change : request->changes) names.push_back(change.name);
  }
  const std::string nameList = textArray(names), idList = textArray(ids);
  const char* lockParams[] = {nameList.c_str()};
  const char* idParams[] = {idList.c_str()};
  std::vector<Result> answers;
  if (pipelined) {
    // One round trip: BEGIN opens the transaction that the later write pipeline commits, followed
    // by the lock and the paid check.
    answers = pipeline(3, [&] {
      PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
      PQsendQueryPrepared(conn_, "lock_books", 1, lockParams, nullptr, nullptr, 0);
      PQsendQueryPrepared(conn_, "paid_already", 1, idParams, nullptr, nullptr, 0);
    });
  } else {
    // Without the pipeline, the caller's transaction is already open.
    answers.push_back(run(kLockBooks, {nameList}));
    answers.push_back(run(kPaidAlready, {idList}));
  }
  // After the BEGIN's answer, when it came with them.
  const Result& locked = answers[answers.size() - 2];
  const Result& paid = answers.back();
  Books books;
  for (int i = 0; i < locked.rows(); ++i) {
    Account account = locked.account(i);
    // Keyed by accountKey, so a change that names the account in any case finds it.
    books.accounts.emplace(accountKey(account.name), std::move(account));
  }
  for (int i = 0; i < paid.rows(); ++i) books.paid.insert(paid.text(i, 0));
  return books;
}

std::vector<std::optional<SettlementOutcome>> PostgresAccountStore::settleQuickly(
    std::span<const SettlementRequest* const> requests) {
  prepareSettlements();
  // The books come back with the transaction open and the accounts locked. Any throw from here on
  // leaves applySettlements to roll the transaction back.
  Books books = lockBooks(requests, true);
  std::vector<std::optional<SettlementOutcome>> outcomes(requests.size());
  std::vector<std::vector<std::string>> writes;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const SettlementRequest& request = *requests[i];
    // No write and a nullopt answer for this request; the rest of the group goes ahead.
    if (!books.knows(request)) continue;  // an account is missing: nothing
    SettlementOutcome& outcome = outcomes[i].emplace();
    if (books.paid.contains(request.roundId)) {
      outcome.alreadyRecorded = true;
      outcome.after = books.now(request);
      continue;
    }
    // If a round id appears twice in one group, the second is answered as already recorded, with
    // the figures the first one left.
    books.paid.insert(request.roundId);
    std::string reason = "round";
    // The round row is written now, in its own round trip, so that its id can name the ledger
    // rows, as in the reason "round 42".
    if (request.round) reason += " " + std::to_string(insertRound(*request.round));
    Written written = workOut(books.accounts, request, reason, thresholds_);
    outcome.after = std::move(written.after);
    written.params.push_back(request.summary);
    written.params.push_back(std::to_string(request.tax));
    writes.push_back(std::move(written.params));
  }
  // Expects writes.size() + 1 answers: one per settlement and one for the COMMIT. A settlement
  // that fails here, for example over a round id written meanwhile, aborts the statements after it
  // and the COMMIT. The throw then sends applySettlements to the careful path.
  pipeline(
      static_cast<int>(writes.size()) + 1,
      [&] {
        std::vector<const char*> values;
        for (const auto& params : writes) {
          values.clear();
          for (const auto& p : params) values.push_back(p.c_str());
          PQsendQueryPrepared(conn_, "write_settlement", static_cast<int>(values.size()), values.data(), nullptr,
                              nullptr, 0);
        }
        PQsendQueryParams(conn_, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
      },
      true);
  return outcomes;
}

std::vector<std::optional<SettlementOutcome>> PostgresAccountStore::settleCarefully(
    std::span<const SettlementRequest* const> requests) {
  // One transaction. A failure outside the savepoints answers an empty vector, which
  // applySettlements widens to all nothing.
  return transactionOrNothing([&] {
    Books books = lockBooks(requests, false);
    std::vector<std::optional<SettlementOutcome>> outcomes(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const SettlementRequest& request = *requests[i];
      if (!books.knows(request)) continue;
      run("SAVEPOINT settlement");
      // Worked out on a copy, so a failed settlement leaves books as they were, matching the
      // savepoint's rollback.
      auto accounts = books.accounts;  // as they stand, should this one fail
      try {
        SettlementOutcome outcome;
        outcome.alreadyRecorded =
            run(kClaimRoundId, {request.roundId, request.summary, std::to_string(request.tax)}).changed() == 0;
        if (outcome.alreadyRecorded) {
          outcome.after = books.now(request);
        } else {
          std::string reason = "round";
          if (request.round) reason += " " + std::to_string(insertRound(*request.round));
          Written written = workOut(accounts, request, reason, thresholds_);
          run(kWriteChanges, written.params);
          outcome.after = std::move(written.after);
          books.accounts = std::move(accounts);
        }
        outcomes[i] = std::move(outcome);
      } catch (const StoreConnectionLost&) {
        throw;
      } catch (const std::exception&) {
        // The savepoint survives ROLLBACK TO, so the RELEASE below applies on both paths.
        run("ROLLBACK TO SAVEPOINT settlement");
      }
      run("RELEASE SAVEPOINT settlement");
    }
    return outcomes;
  });
}

std::optional<SettlementOutcome> PostgresAccountStore::applySettlement(const SettlementRequest& request) {
  const SettlementRequest* one[] = {&request};
  // A single settlement is a group of one and takes the same quick and careful paths.
  return std::move(applySettlements(one).front());
}

std::vector<std::optional<SettlementOutcome>> PostgresAccountStore::applySettlements(
    std::span<const SettlementRequest* const> requests) {
  try {
    return settleQuickly(requests);
  } catch (const StoreConnectionLost&) {
    throw;
  } catch (const std::exception&) {
    // The quick path's transaction may still be open, possibly in a failed state, and it is ended
    // before the careful path begins a new one.
    rollback();
  }
  auto outcomes = settleCarefully(requests);
  outcomes.resize(requests.size());  // all nothing when the transaction failed
  return outcomes;
}

std::uint64_t PostgresAccountStore::lastRoundSequence(const std::string& server) {
  // Round ids have the form "NAME:N", and left() keeps only the server's own: "s" does not take
  // "s1:3". The maximum is numeric, so "s1:12" beats "s1:7". No matching ids give 0.
  return static_cast<std::uint64_t>(
      run("SELECT COALESCE(MAX(CAST(substr(round_id, length($1) + 2) AS BIGINT)), 0) FROM settlements "
          "WHERE left(round_id, length($1) + 1) = $1 || ':'",
          {server})
          .integer(0, 0));
}

AuditFigures PostgresAccountStore::auditFigures() {
  AuditFigures figures;
  // One snapshot for all three reads.
  transaction([&] {
    auto a = run("SELECT a.name, a.coins, COALESCE((SELECT SUM(delta) FROM coin_ledger l "
                 "WHERE l.account = a.name), 0) FROM accounts a ORDER BY a.name");
    for (int i = 0; i < a.rows(); ++i) figures.accounts.push_back({a.text(i, 0), a.integer(i, 1), a.integer(i, 2)});
    // The LEFT JOIN keeps settlements without ledger rows, which sum to 0. Settlements without a
    // round id are left out here but counted below.
    auto s = run("SELECT st.round_id, COALESCE(SUM(l.delta), 0), "
                 "COALESCE(SUM(CASE WHEN l.delta > 0 THEN l.delta ELSE 0 END), 0), st.tax "
                 "FROM settlements st LEFT JOIN coin_ledger l ON l.round_id = st.round_id "
                 "WHERE st.round_id IS NOT NULL GROUP BY st.id ORDER BY st.id");
    for (int i = 0; i < s.rows(); ++i)
      figures.settlements.push_back({s.text(i, 0), s.integer(i, 1), s.integer(i, 2), s.integer(i, 3)});
    figures.settlementCount = run("SELECT COUNT(*) FROM settlements").integer(0, 0);
  }, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  return figures;
}

// Sent with PQexec and its result ignored, so it also serves when no transaction, or a failed one,
// is open.
void PostgresAccountStore::rollback() { PQclear(PQexec(conn_, "ROLLBACK")); }

// ---- the kept rounds ---------------------------------------------------------

std::int64_t PostgresAccountStore::insertRound(const RoundRow& round) {
  // Parameters $1 to $5. The record goes as bytea hex text, and a round with only bots stores NULL
  // players.
  std::vector<std::string> values{std::to_string(round.settledAt), round.protocol, round.abandoned ? "1" : "0",
                                  byteaText(round.record), roundPlayers(round)};
  std::string sql =
      "INSERT INTO rounds(settled_at, protocol, abandoned, record, players) "
      "VALUES($1, $2, $3, $4, NULLIF($5, '')) RETURNING id";
  // The people's seat rows go with the round's row in one statement.
  std::string seats;
  // Each person adds seven parameters, numbered from the current count: the first person takes $6
  // to $12, the second $13 to $19. Bots get no row.
  for (int seat = 0; seat < 3; ++seat) {
    const RoundSeatRow& r = round.seats[seat];
    if (r.bot) continue;
    const auto others = otherNicknames(round, seat);
    const auto at = values.size();
    for (std::string v : {r.account, std::to_string(seat), r.role, std::to_string(r.coinsDelta),
                          std::string(r.won ? "1" : "0"), others[0], others[1]})
      values.push_back(std::move(v));
    const auto n = [&](std::size_t k) { return "$" + std::to_string(at + k + 1); };
    seats += std::string(seats.empty() ? "" : ", ") + "(" + n(0) + "::text, " + n(1) + "::integer, " + n(2) +
             "::text, " + n(3) + "::bigint, " + n(4) + "::integer, " + n(5) + "::text, " + n(6) + "::text)";
  }
  // With people seated, the round insert becomes a CTE whose id feeds their round_players rows.
  // Those rows are keyed by lower(account) and carry the round's abandoned flag. The statement
  // still answers the round's id.
  if (!seats.empty())
    sql = "WITH r AS (" + sql +
          "), p AS (INSERT INTO round_players(account_key, round_id, seat, role, coins_delta, won, abandoned, "
          "other1, other2) SELECT lower(v.account), r.id, v.seat, v.role, v.coins_delta, v.won, $3, v.other1, "
          "v.other2 FROM r, (VALUES " + seats +
          ") AS v(account, seat, role, coins_delta, won, other1, other2)) SELECT id FROM r";
  return run(sql.c_str(), values).integer(0, 0);
}

std::optional<std::int64_t> PostgresAccountStore::keepAbandonedRound(const RoundRow& round) {
  // A copy marked abandoned is written; a failed write answers nothing.
  return transactionOrNothing([&]() -> std::optional<std::int64_t> {
    RoundRow abandoned = round;
    abandoned.abandoned = true;
    return insertRound(abandoned);
  });
}

std::vector<RoundListEntry> PostgresAccountStore::roundsOf(const std::string& account, std::int64_t before,
                                                           int limit) {
  // Keyset paging returns ids below before, newest first. The primary key (account_key, round_id,
  // seat) serves the lookup.
  auto r = run("SELECT p.round_id, x.settled_at, x.protocol, p.abandoned, p.role, p.coins_delta, p.other1, p.other2 "
               "FROM round_players p JOIN rounds x ON x.id = p.round_id "
               "WHERE p.account_key = lower($1) AND p.round_id < $2 ORDER BY p.round_id DESC LIMIT $3",
               {account, std::to_string(before > 0 ? before : INT64_MAX), std::to_string(limit)});
  std::vector<RoundListEntry> list;
  for (int i = 0; i < r.rows(); ++i) {
    RoundListEntry e;
    e.id = r.integer(i, 0);
    e.settledAt = r.integer(i, 1);
    e.protocol = r.text(i, 2);
    e.abandoned = r.integer(i, 3) != 0;
    e.role = r.text(i, 4);
    e.coinsDelta = r.integer(i, 5);
    e.others = {r.text(i, 6), r.text(i, 7)};
    list.push_back(std::move(e));
  }
  return list;
}

std::optional<StoredRound> PostgresAccountStore::round(std::int64_t id, const std::string& account) {
  // The record comes hex-encoded and is decoded below, so its bytes arrive whole through the text
  // protocol.
  auto r = run("SELECT encode(record, 'hex'), EXISTS(SELECT 1 FROM round_players WHERE account_key = lower($2) "
               "AND round_id = $1) FROM rounds WHERE id = $1",
               {std::to_string(id), account});
  if (r.rows() == 0) return std::nullopt;
  StoredRound stored;
  stored.record = fromHex(r.text(0, 0));
  stored.seated = r.text(0, 1) == "t";
  return stored;
}

std::vector<LeaderEntry> PostgresAccountStore::leaderboard(LeaderOrder order, int days, int limit, std::int64_t now) {
  std::vector<LeaderEntry> entries;
  if (days > 0) {
    const std::int64_t lastId = run("SELECT COALESCE(MAX(id), 0) FROM rounds").integer(0, 0);
    // A 7-day window starts at now - 604800. An id with no round at or above it answers INT64_MAX,
    // which lies after every since. Gaps left by pruning are covered by the >= lookup.
    const std::int64_t firstId = firstRoundSince(now - std::int64_t{days} * 86400, lastId, [&](std::int64_t from) {
      auto r = run("SELECT settled_at FROM rounds WHERE id >= $1 ORDER BY id LIMIT 1", {std::to_string(from)});
      return r.rows() ? r.integer(0, 0) : INT64_MAX;
    });
    // Wins sums the 0/1 won column and Rounds counts seat rows. Abandoned rounds are left out,
    // ties go by lower(name), and MAX picks one nickname per folded name.
    const char* value = order == LeaderOrder::Coins ? "SUM(r.coins_delta)"
                        : order == LeaderOrder::Wins ? "SUM(r.won)"
                                                     : "COUNT(*)";
    // Account by account, each one's rounds from the first of the window on.
    const std::string sql =
        std::string("SELECT MAX(a.nickname), ") + value +
        " AS v FROM accounts a JOIN round_players r ON r.account_key = lower(a.name) AND r.round_id >= $1 "
        "WHERE a.bot = 0 AND r.abandoned = 0 GROUP BY lower(a.name) ORDER BY v DESC, lower(a.name) LIMIT $2";
    auto r = run(sql.c_str(), {std::to_string(firstId), std::to_string(limit)});
    for (int i = 0; i < r.rows(); ++i) entries.push_back({r.text(i, 0), r.integer(i, 1)});
  } else {
    // All time reads the accounts' own counters, where rounds played are wins plus losses.
    const char* value = order == LeaderOrder::Coins ? "coins" : order == LeaderOrder::Wins ? "wins" : "wins + losses";
    const std::string sql = std::string("SELECT nickname, ") + value +
                            " AS v FROM accounts WHERE bot = 0 ORDER BY v DESC, name LIMIT $1";
    auto r = run(sql.c_str(), {std::to_string(limit)});
    for (int i = 0; i < r.rows(); ++i) entries.push_back({r.text(i, 0), r.integer(i, 1)});
  }
  return entries;
}

// The oldest rounds by id, up to the first one settled at the cut or later.
int PostgresAccountStore::pruneRounds(std::int64_t olderThan, int batch) {
  return transactionOrNothing([&] {
    // For example, with batch 3, rounds settled at 10, 20 and 40, and olderThan 30, two rounds are
    // counted, and everything up to the second round's id is deleted.
    auto oldest = run("SELECT id, settled_at FROM rounds ORDER BY id LIMIT $1", {std::to_string(batch)});
    int deleted = 0;
    while (deleted < oldest.rows() && oldest.integer(deleted, 1) < olderThan) ++deleted;
    if (deleted == 0) return 0;
    const std::vector<std::string> last{oldest.text(deleted - 1, 0)};
    // The names in the players column locate the round_players rows, because each row is keyed by
    // lower(account) and round. Those rows go before their rounds.
    run("DELETE FROM round_players p USING rounds x, unnest(string_to_array(x.players, E'\\n')) AS a(account) "
        "WHERE x.id <= $1 AND p.account_key = lower(a.account) AND p.round_id = x.id",
        last);
    // The count is of rounds deleted; a failure answers 0.
    return run("DELETE FROM rounds WHERE id <= $1", last).changed();
  });
}

}  // namespace velmora::server

namespace velmora::server {

// ---- several servers over one store -------------------------------------------

namespace {
// Times come from the database, so servers whose clocks differ still agree on freshness and
// expiry.
constexpr const char* kPgNow = "extract(epoch from now())::bigint";
}  // namespace

std::vector<ServerEntry> PostgresAccountStore::heartbeat(const ServerEntry& self, int freshSeconds) {
  // Upserts this server's row by name and stamps the heartbeat.
  run((std::string("INSERT INTO servers(name, host, port, tables, table_list, draining, heartbeat_at) "
                   "VALUES($1, $2, $3, $4, $5, $6, ") + kPgNow + ") ON CONFLICT(name) DO UPDATE SET "
       "host = excluded.host, port = excluded.port, tables = excluded.tables, "
       "table_list = excluded.table_list, draining = excluded.draining, heartbeat_at = excluded.heartbeat_at").c_str(),
      {self.name, self.host, std::to_string(self.port), std::to_string(self.tables), self.tableList,
       self.draining ? "1" : "0"});
  // Draining and stale servers are left out, this one too when it drains. The returned entries'
  // draining is always false.
  auto r = run((std::string("SELECT name, host, port, tables, table_list FROM servers WHERE draining = 0 AND "
                            "heartbeat_at >= ") + kPgNow + " - $1 ORDER BY name").c_str(),
               {std::to_string(freshSeconds)});
  std::vector<ServerEntry> live;
  for (int i = 0; i < r.rows(); ++i)
    live.push_back({r.text(i, 0), r.text(i, 1), static_cast<int>(r.integer(i, 2)), static_cast<int>(r.integer(i, 3)),
                    r.text(i, 4), false});
  return live;
}

bool PostgresAccountStore::putLoginCode(const std::string& account, const std::string& codeHash,
                                        const std::string& server, int table, int lifetimeSeconds) {
  // The INSERT ... SELECT with NOT EXISTS inserts nothing and returns no row when the server's row
  // says it drains. A server without a row counts as not draining. An earlier code for the account
  // is overwritten.
  return run((std::string("INSERT INTO login_codes(account_key, code_hash, server, table_index, expires_at) "
                          "SELECT lower($1), $2, $3::text, $4::integer, ") + kPgNow + " + $5::bigint "
              "WHERE NOT EXISTS (SELECT 1 FROM servers WHERE name = $3::text AND draining <> 0) "
              "ON CONFLICT(account_key) DO UPDATE SET "
              "code_hash = excluded.code_hash, server = excluded.server, table_index = excluded.table_index, "
              "expires_at = excluded.expires_at RETURNING 1").c_str(),
             {account, codeHash, server, std::to_string(table), std::to_string(lifetimeSeconds)})
             .rows() == 1;
}

void PostgresAccountStore::dropLoginCode(const std::string& account) {
  run("DELETE FROM login_codes WHERE account_key = lower($1)", {account});
}

std::optional<int> PostgresAccountStore::takeLoginCode(const std::string& account, const std::string& codeHash,
                                                       const std::string& server) {
  // DELETE ... RETURNING takes the code in one step, so two takes of one code succeed only once. A
  // wrong, foreign or expired code is left in place.
  auto r = run((std::string("DELETE FROM login_codes WHERE account_key = lower($1) AND code_hash = $2 AND server = $3 "
                            "AND expires_at >= ") + kPgNow + " RETURNING table_index").c_str(),
               {account, codeHash, server});
  if (r.rows() == 0) return std::nullopt;
  return static_cast<int>(r.integer(0, 0));
}

bool PostgresAccountStore::claimSeat(const std::string& account, const std::string& server, int freshSeconds) {
  // Inserts the seat, or takes over an existing one only when this server already holds it or the
  // holder has no heartbeat within freshSeconds or no servers row. A blocked update returns no
  // row. With freshSeconds 15, a holder that last beat 20 s ago loses the seat.
  return run((std::string("INSERT INTO seated(account_key, server, since) VALUES(lower($1), $2, ") + kPgNow +
              ") ON CONFLICT(account_key) DO UPDATE SET server = excluded.server, since = excluded.since "
              "WHERE seated.server = excluded.server OR NOT EXISTS (SELECT 1 FROM servers v WHERE "
              "v.name = seated.server AND v.heartbeat_at >= " + kPgNow + " - $3) RETURNING server").c_str(),
             {account, server, std::to_string(freshSeconds)})
             .rows() == 1;
}

void PostgresAccountStore::releaseSeat(const std::string& account, const std::string& server) {
  // Removes only this server's own claim.
  run("DELETE FROM seated WHERE account_key = lower($1) AND server = $2", {account, server});
}

void PostgresAccountStore::releaseSeats(const std::string& server) {
  // Drops every seat the server holds, whatever the account.
  run("DELETE FROM seated WHERE server = $1", {server});
}

}  // namespace velmora::server
