// Accounts in SQLite (DIR/accounts.sqlite3, WAL). Used from the event loop
// only; one settlement is one transaction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store/account.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::server {

// What one settlement changes for one account.
struct AccountChange {
  std::string name;
  std::int64_t coinsDelta = 0;  // the final amount
  bool won = false;
  bool lost = false;
};

class AccountStore {
 public:
  // Opens (creating if needed) the database file; throws std::runtime_error.
  AccountStore(const std::string& path, std::int64_t startCoins,
               std::array<std::int64_t, 40> levelThresholds);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  std::optional<Account> find(const std::string& name);
  // Creates the account with the start grant on first use.
  Account findOrCreate(const std::string& name, bool bot = false);
  void countLogin(const std::string& name);
  void countDisconnection(const std::string& name);
  // Puts a bot back on its feet when it has run out of coins.
  void refillCoins(const std::string& name, std::int64_t coins);

  // The encoded password hash, or nothing while the account has none (a new
  // account, or one from before passwords).
  std::optional<std::string> passwordHash(const std::string& name);
  // Creates the account if needed and gives it this hash, unless it has one
  // already; true when this hash is now the account's.
  bool setPasswordIfNone(const std::string& name, const std::string& hash);

  // Every change of an account's coins is a row of the coin ledger (the
  // start grant, each round, each refill); their sum is the account's coins.
  std::int64_t ledgerSum(const std::string& name);

  // Applies the three changes of one settlement in one transaction, with the
  // round recorded beside them. Returns the accounts as they are afterwards,
  // or nothing when the transaction failed (then nothing changed).
  std::optional<std::vector<Account>> applySettlement(const std::vector<AccountChange>& changes,
                                                      const std::string& roundSummary);

 private:
  void exec(const char* sql);
  // A statement prepared once and kept: a settlement runs a handful of them
  // each round, and parsing them again each time would cost more than the
  // writes.
  sqlite3_stmt* prepared(const std::string& sql);
  void write(const Account& account);
  void addPasswordColumn();
  void recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter, const std::string& reason);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::int64_t startCoins_;
  std::array<std::int64_t, 40> thresholds_;
};

}  // namespace velmora::server
