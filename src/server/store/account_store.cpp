#include "server/store/account_store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace velmora::server {
namespace {

// One use of a kept statement: reset and its values cleared when done, so
// the next use starts clean whatever happened to this one.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  bool step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("sqlite step: ") + sqlite3_errstr(rc));
  }
  std::string text(int i) {
    auto p = sqlite3_column_text(stmt_, i);
    return p ? reinterpret_cast<const char*>(p) : "";
  }
  std::int64_t integer(int i) { return sqlite3_column_int64(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kSchema = R"(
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
  bot INTEGER NOT NULL);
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
)";

#define VELMORA_ACCOUNT_COLUMNS                                                         \
  "name, nickname, avatar, sex, location, title, points, credit, coins, level, logins, " \
  "disconnections, wins, losses, voice1, voice2, bot"

constexpr const char* kFindAccount = "SELECT " VELMORA_ACCOUNT_COLUMNS " FROM accounts WHERE name = ?";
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

AccountStore::AccountStore(const std::string& path, std::int64_t startCoins,
                           std::array<std::int64_t, 40> levelThresholds)
    : startCoins_(startCoins), thresholds_(levelThresholds) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec(kSchema);
  addPasswordColumn();
  createRoundTables();
}

void AccountStore::addPasswordColumn() {
  // Databases from before passwords lack the column; their accounts take
  // the password of their next seat request.
  bool hasColumn = false;
  {
    Statement columns(prepared("SELECT 1 FROM pragma_table_info('accounts') WHERE name = 'password_hash'"));
    hasColumn = columns.step();
  }
  if (!hasColumn) exec("ALTER TABLE accounts ADD COLUMN password_hash TEXT");
}

void AccountStore::recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter,
                               const std::string& reason) {
  Statement s(prepared("INSERT INTO coin_ledger(account, delta, coins_after, reason, at) "
                       "VALUES(?, ?, ?, ?, strftime('%s','now'))"));
  s.bind(1, name).bind(2, delta).bind(3, coinsAfter).bind(4, reason).step();
}

AccountStore::~AccountStore() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

sqlite3_stmt* AccountStore::prepared(const std::string& sql) {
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

void AccountStore::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("sqlite: " + message);
  }
}

std::optional<Account> AccountStore::find(const std::string& name) {
  Statement s(prepared(kFindAccount));
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return readRow(s);
}

void AccountStore::write(const Account& a) {
  Statement s(prepared(kWriteAccount));
  s.bind(1, a.name).bind(2, a.nickname).bind(3, a.avatar).bind(4, std::int64_t{a.sex});
  s.bind(5, a.location).bind(6, a.title).bind(7, a.points).bind(8, a.credit).bind(9, a.coins);
  s.bind(10, std::int64_t{a.level}).bind(11, std::int64_t{a.logins}).bind(12, std::int64_t{a.disconnections});
  s.bind(13, std::int64_t{a.wins}).bind(14, std::int64_t{a.losses}).bind(15, a.voice1).bind(16, a.voice2);
  s.bind(17, std::int64_t{a.bot ? 1 : 0});
  s.step();
}

Account AccountStore::findOrCreate(const std::string& name, bool bot) {
  if (auto existing = find(name)) return *existing;
  Account a;
  a.name = name;
  a.bot = bot;
  a.coins = startCoins_;
  a.level = levelForPoints(0, thresholds_);
  if (bot) {
    // Bots are named bot-1, bot-2, ...: their nickname reads 机器人1 and so on.
    a.nickname = "机器人" + name.substr(name.find('-') + 1);
    a.avatar = "m" + std::to_string(1 + name.size() % 10);
    a.title = "电脑";
  } else {
    a.nickname = name;
    a.title = "新手";
  }
  a.location = "本地";
  a.voice1 = "std";
  a.voice2 = "";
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

std::optional<std::string> AccountStore::passwordHash(const std::string& name) {
  Statement s(prepared("SELECT password_hash FROM accounts WHERE name = ? AND password_hash IS NOT NULL"));
  s.bind(1, name);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

bool AccountStore::setPasswordIfNone(const std::string& name, const std::string& hash) {
  findOrCreate(name);
  Statement s(prepared("UPDATE accounts SET password_hash = ? WHERE name = ? AND password_hash IS NULL"));
  s.bind(1, hash).bind(2, name).step();
  return sqlite3_changes(db_) == 1;
}

void AccountStore::countLogin(const std::string& name) {
  Statement s(prepared("UPDATE accounts SET logins = logins + 1 WHERE name = ?"));
  s.bind(1, name).step();
}

void AccountStore::countDisconnection(const std::string& name) {
  Statement s(prepared("UPDATE accounts SET disconnections = disconnections + 1 WHERE name = ?"));
  s.bind(1, name).step();
}

void AccountStore::refillCoins(const std::string& name, std::int64_t coins) {
  Statement(prepared("BEGIN IMMEDIATE")).step();
  try {
    auto account = find(name);
    if (!account) throw std::runtime_error("no account " + name);
    Statement s(prepared("UPDATE accounts SET coins = ? WHERE name = ?"));
    s.bind(1, coins).bind(2, name).step();
    recordCoins(name, coins - account->coins, coins, "refill");
    Statement(prepared("COMMIT")).step();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::int64_t AccountStore::ledgerSum(const std::string& name) {
  Statement s(prepared("SELECT COALESCE(SUM(delta), 0) FROM coin_ledger WHERE account = ?"));
  s.bind(1, name);
  s.step();
  return s.integer(0);
}

std::optional<std::vector<Account>> AccountStore::applySettlement(const std::vector<AccountChange>& changes,
                                                                  const std::string& roundSummary) {
  return settle(changes, roundSummary, nullptr);
}

std::optional<std::vector<Account>> AccountStore::applySettlement(const std::vector<AccountChange>& changes,
                                                                  const std::string& roundSummary,
                                                                  const RoundRow& round) {
  return settle(changes, roundSummary, &round);
}

std::optional<std::vector<Account>> AccountStore::settle(const std::vector<AccountChange>& changes,
                                                         const std::string& roundSummary, const RoundRow* round) {
  try {
    Statement(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  try {
    std::vector<Account> after;
    const std::string reason = round ? "round " + std::to_string(insertRound(*round)) : std::string("round");
    for (const auto& change : changes) {
      auto account = find(change.name);
      if (!account) throw std::runtime_error("no account " + change.name);
      const std::int64_t before = account->coins;
      account->coins = std::max<std::int64_t>(0, account->coins + change.coinsDelta);
      if (account->coins != before) recordCoins(account->name, account->coins - before, account->coins, reason);
      // Points follow the final amounts and, as the client shows them, never
      // drop below 1 once they would go negative.
      account->points += change.coinsDelta;
      if (account->points < 0) account->points = 1;
      account->level = levelForPoints(account->points, thresholds_);
      if (change.won) ++account->wins;
      if (change.lost) ++account->losses;
      write(*account);
      after.push_back(*account);
    }
    Statement s(prepared("INSERT INTO settlements(settled_at, summary) VALUES(strftime('%s','now'), ?)"));
    s.bind(1, roundSummary).step();
    Statement(prepared("COMMIT")).step();
    return after;
  } catch (const std::exception&) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
}

}  // namespace velmora::server
