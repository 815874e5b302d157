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

// One round kept in the rounds table: its record (JSON) and, per seat, what
// the "my rounds" list and the leaderboard read without opening the record.
struct RoundSeatRow {
  std::string account;
  std::string nickname;
  bool bot = false;
  std::string role;  // "landlord" or "farmer"; empty in a round abandoned before the calling ended
  std::int64_t coinsDelta = 0;
  bool won = false;
};
struct RoundRow {
  std::int64_t settledAt = 0;  // Unix seconds
  std::string protocol;
  bool abandoned = false;
  std::array<RoundSeatRow, 3> seats;
  std::string record;  // JSON, without its "id" (the row's id is the record's)
};

// One line of an account's "my rounds" list.
struct RoundListEntry {
  std::int64_t id = 0;
  std::int64_t settledAt = 0;
  std::string protocol;
  bool abandoned = false;
  std::string role;
  std::int64_t coinsDelta = 0;
  std::array<std::string, 2> others;  // the other two seats' nicknames, in seat order
};

struct StoredRound {
  std::string record;  // JSON without "id"
  std::array<std::string, 3> accounts;
};

enum class LeaderOrder : std::uint8_t { Coins, Wins, Rounds };
struct LeaderEntry {
  std::string nickname;
  std::int64_t value = 0;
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
  // The same, with the round's record kept in the same transaction; the
  // ledger rows of the settlement name the round ("round ID").
  std::optional<std::vector<Account>> applySettlement(const std::vector<AccountChange>& changes,
                                                      const std::string& roundSummary, const RoundRow& round);

  // rounds_sqlite.cpp: the kept rounds.
  // A round without a settlement; its id, or nothing when it could not be written.
  std::optional<std::int64_t> keepAbandonedRound(const RoundRow& round);
  // The account's rounds, newest first, with ids below `before` (0: any).
  std::vector<RoundListEntry> roundsOf(const std::string& account, std::int64_t before, int limit);
  std::optional<StoredRound> round(std::int64_t id);
  // Non-bot accounts by coins won, rounds won or rounds played over the last
  // `days` days (0: all time, from the accounts' own counters).
  std::vector<LeaderEntry> leaderboard(LeaderOrder order, int days, int limit, std::int64_t now);
  // Deletes at most `batch` rounds settled before `olderThan`; how many went.
  int pruneRounds(std::int64_t olderThan, int batch);

 private:
  void exec(const char* sql);
  // A statement prepared once and kept: a settlement runs a handful of them
  // each round, and parsing them again each time would cost more than the
  // writes.
  sqlite3_stmt* prepared(const std::string& sql);
  void write(const Account& account);
  void addPasswordColumn();
  void createRoundTables();
  std::int64_t insertRound(const RoundRow& round);
  std::optional<std::vector<Account>> settle(const std::vector<AccountChange>& changes, const std::string& summary,
                                             const RoundRow* round);
  void recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter, const std::string& reason);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::int64_t startCoins_;
  std::array<std::int64_t, 40> thresholds_;
};

}  // namespace velmora::server
