// The account store in PostgreSQL, through libpq: one connection, used by
// the server's database worker alone. Several servers may share the
// database: settlements lock the accounts they change, account creation and
// migrations tolerate a second server doing the same at once.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "server/store/account_store.h"

struct pg_conn;
struct pg_result;

namespace velmora::server {

class PostgresAccountStore final : public AccountStore {
 public:
  // Connects (postgresql://... or any libpq connection string) and migrates
  // the schema; throws std::runtime_error.
  PostgresAccountStore(const std::string& address, std::int64_t startCoins,
                       std::array<std::int64_t, 40> levelThresholds);
  ~PostgresAccountStore() override;
  PostgresAccountStore(const PostgresAccountStore&) = delete;
  PostgresAccountStore& operator=(const PostgresAccountStore&) = delete;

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
  bool reconnect() override;

  // For tests: called with the connection's socket each time a COMMIT has
  // gone out and before its answer is read, so that a test can lose the
  // answer of a commit that took place. Unset, nothing happens.
  void onCommitSent(std::function<void(int socket)> hook) { commitSent_ = std::move(hook); }

 private:
  class Result;
  Result run(const char* sql, const std::vector<std::string>& params = {});
  // The two halves of run(): the statement goes out; its answer is read.
  void send(const char* sql, const std::vector<std::string>& params);
  Result answer();
  // Throws for a failed statement: StoreConnectionLost when the connection
  // went with it.
  [[noreturn]] void fail(pg_result* raw);
  void commit();
  void migrate();
  void recordCoins(const std::string& name, std::int64_t delta, std::int64_t coinsAfter, const char* reason,
                   const std::string& roundId);
  void rollback();
  // Runs body between BEGIN (or the given opening) and COMMIT and answers
  // what it answers. A lost connection goes up untouched: there is nothing
  // left to roll back, and the database worker reconnects and retries. Any
  // other failure rolls back and goes up too.
  template <class Body>
  auto transaction(Body&& body, const char* begin = "BEGIN");
  // The same, but a failure other than a lost connection answers nothing:
  // an empty optional, a zero.
  template <class Body>
  auto transactionOrNothing(Body&& body);
  // Settlements (postgres_store.cpp, "settlements"): the accounts they
  // change, locked and read at the start of their transaction, and what
  // becomes of them as the settlements are worked out in order.
  struct Books;
  Books lockBooks(std::span<const SettlementRequest* const> requests, bool pipelined);
  // All in two round trips, or an exception (the transaction is then rolled
  // back or the connection lost).
  std::vector<std::optional<SettlementOutcome>> settleQuickly(std::span<const SettlementRequest* const> requests);
  // One at a time, each under a savepoint: one that fails goes alone.
  std::vector<std::optional<SettlementOutcome>> settleCarefully(std::span<const SettlementRequest* const> requests);
  void prepareSettlements();
  // Sends the statements queued by `queue` as one pipeline and reads their
  // answers; throws the first failure once all are read.
  template <class Queue>
  std::vector<Result> pipeline(int statements, Queue&& queue, bool commits = false);
  // postgres_rounds.cpp: a round's rows, inside the caller's transaction; its id.
  std::int64_t insertRound(const RoundRow& round);

  pg_conn* conn_ = nullptr;
  std::int64_t startCoins_;
  std::array<std::int64_t, 40> thresholds_;
  std::function<void(int)> commitSent_;
  std::string address_;
  bool settlementsPrepared_ = false;
};

}  // namespace velmora::server
