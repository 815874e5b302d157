// The account store in SQLite: DIR/accounts.sqlite3, WAL, one writer (this
// server). The default store: it needs nothing installed.
#pragma once

#include <string>
#include <unordered_map>

#include "server/store/account_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velmora::server {

class SqliteAccountStore final : public AccountStore {
 public:
  // Opens (creating if needed) the database file and migrates its schema;
  // throws std::runtime_error.
  SqliteAccountStore(const std::string& path, std::int64_t startCoins,
                     std::array<std::int64_t, 40> levelThresholds);
  ~SqliteAccountStore() override;
  SqliteAccountStore(const SqliteAccountStore&) = delete;
  SqliteAccountStore& operator=(const SqliteAccountStore&) = delete;

  std::optional<Account> find(const std::string& name) override;
  Account findOrCreate(const std::string& name, bool bot = false) override;
  void countLogin(const std::string& name) override;
  void countDisconnection(const std::string& name) override;
  void refillCoins(const std::string& name, std::int64_t coins) override;
  std::vector<Account> bots() override;
  std::optional<std::string> passwordHash(const std::string& name) override;
  bool setPasswordIfNone(const std::string& name, const std::string& hash) override;
  std::int64_t ledgerSum(const std::string& name) override;
  std::optional<SettlementOutcome> applySettlement(const SettlementRequest& request) override;
  std::vector<std::optional<SettlementOutcome>> applySettlements(
      std::span<const SettlementRequest* const> requests) override;
  std::optional<std::int64_t> keepAbandonedRound(const RoundRow& round) override;
  std::vector<RoundListEntry> roundsOf(const std::string& account, std::int64_t before, int limit) override;
  std::optional<StoredRound> round(std::int64_t id, const std::string& account) override;
  std::vector<LeaderEntry> leaderboard(LeaderOrder order, int days, int limit, std::int64_t now) override;
  int pruneRounds(std::int64_t olderThan, int batch) override;
  std::uint64_t lastRoundSequence(const std::string& server) override;
  std::vector<ServerEntry> heartbeat(const ServerEntry& self, int freshSeconds) override;
  bool putLoginCode(const std::string& account, const std::string& codeHash, const std::string& server, int table,
                    int lifetimeSeconds) override;
  void dropLoginCode(const std::string& account) override;
  std::optional<int> takeLoginCode(const std::string& account, const std::string& codeHash,
                                   const std::string& server) override;
  bool claimSeat(const std::string& account, const std::string& server, int freshSeconds) override;
  void releaseSeat(const std::string& account, const std::string& server) override;
  void releaseSeats(const std::string& server) override;
  AuditFigures auditFigures() override;
  int schemaVersion() override;

 private:
  void exec(const char* sql);
  // A statement prepared once and kept: a settlement runs a handful of them
  // each round, and parsing them again each time would cost more than the
  // writes.
  sqlite3_stmt* prepared(const std::string& sql);
  void migrate();
  bool hasTable(const char* name);
  bool hasColumn(const char* table, const char* column);
  void write(const Account& account);
  SettlementOutcome settle(const SettlementRequest& request);
  // sqlite_rounds.cpp: a round's rows, inside the caller's transaction; its id.
  std::int64_t insertRound(const RoundRow& round);
  void recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter, const std::string& reason,
                   const std::string& roundId = {});

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::int64_t startCoins_;
  std::array<std::int64_t, 40> thresholds_;
};

}  // namespace velmora::server
