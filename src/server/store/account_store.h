// The account store: accounts, their coin ledger, settlements and round
// records. One interface, two databases: SQLite (one file, the default, for
// a single machine) and PostgreSQL (several servers sharing one store).
//
// A store is not thread-safe: the server runs it on its database worker
// (store_worker.h), never on the event loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/store/account.h"

namespace velmora::server {

// The schema this build knows. A store whose schema_version is newer was
// written by a newer server: opening it fails rather than guess.
inline constexpr int kSchemaVersion = 6;

// A server whose heartbeat is older than this is gone: left out of the
// table list, and the seats it held are free again.
inline constexpr int kHeartbeatFreshSeconds = 15;

// What one settlement changes for one account.
struct AccountChange {
  std::string name;
  std::int64_t coinsDelta = 0;  // the final amount
  bool won = false;
  bool lost = false;
};

// One round kept in the rounds table: its record and, per seat, what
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
  // Packed (server/table/round_packing.h); the store keeps these bytes as
  // they are. The row's id is the record's.
  std::string record;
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
  // As written: packed, or the JSON text an earlier server kept (see
  // roundRecordDocument).
  std::string record;
  bool seated = false;  // the account asked about sat at this round
};

enum class LeaderOrder : std::uint8_t { Coins, Wins, Rounds };
struct LeaderEntry {
  std::string nickname;
  std::int64_t value = 0;
};

// One round's settlement. `roundId` is unique across servers and restarts
// (server name and sequence): a settlement whose id is already recorded is
// not paid again, so a retry after a lost connection is harmless.
struct SettlementRequest {
  std::string roundId;
  std::vector<AccountChange> changes;  // by seat
  std::string summary;
  std::int64_t tax = 0;  // what the winners paid; the final amounts add up to -tax
  // The round's record, kept in the `rounds` table in the same transaction
  // (its ledger rows then name the round: "round ID"); none: not kept.
  std::optional<RoundRow> round;
};

struct SettlementOutcome {
  std::vector<Account> after;  // the accounts afterwards, by seat
  bool alreadyRecorded = false;  // the round id was settled before: nothing paid now
};

// One of the servers sharing the store, as its heartbeat row tells.
struct ServerEntry {
  std::string name;
  std::string host;  // the game address it hands out
  int port = 0;
  int tables = 0;
  std::string tableList;  // JSON array: its tables as GET /api/tables shows them
  // Shutting down: its rounds play on, but nobody new is sent there.
  bool draining = false;
};

// The raw figures the audit judges (audit.h).
struct AuditFigures {
  struct AccountSums {
    std::string name;
    std::int64_t coins = 0;
    std::int64_t ledgerSum = 0;
  };
  struct SettlementSums {
    std::string roundId;
    std::int64_t deltaSum = 0;   // its ledger rows
    std::int64_t gains = 0;      // the positive ones
    std::int64_t tax = 0;
  };
  std::vector<AccountSums> accounts;
  std::vector<SettlementSums> settlements;  // those carrying a round id
  std::int64_t settlementCount = 0;         // all of them
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // Looked up without case; the account keeps the name as first given.
  virtual std::optional<Account> find(const std::string& name) = 0;
  // Creates the account with the start grant on first use.
  virtual Account findOrCreate(const std::string& name, bool bot = false) = 0;
  virtual void countLogin(const std::string& name) = 0;
  virtual void countDisconnection(const std::string& name) = 0;
  // Puts a bot back on its feet when it has run out of coins.
  virtual void refillCoins(const std::string& name, std::int64_t coins) = 0;
  // Every bot account, for the server to seat without asking again.
  virtual std::vector<Account> bots() = 0;

  // The encoded password hash, or nothing while the account has none (a new
  // account, or one from before passwords).
  virtual std::optional<std::string> passwordHash(const std::string& name) = 0;
  // Creates the account if needed and gives it this hash, unless it has one
  // already; true when this hash is now the account's.
  virtual bool setPasswordIfNone(const std::string& name, const std::string& hash) = 0;

  // Every change of an account's coins is a row of the coin ledger (the
  // start grant, each round, each refill); their sum is the account's coins.
  virtual std::int64_t ledgerSum(const std::string& name) = 0;

  // One transaction: the settlement row under its round id, the ledger rows,
  // the accounts' new figures and the round record. Nothing when it failed
  // (then nothing changed). Throws only when the database connection is lost
  // (StoreConnectionLost), so that the caller may retry with the same id.
  virtual std::optional<SettlementOutcome> applySettlement(const SettlementRequest& request) = 0;
  // Several settlements in one transaction (one commit, one write of the
  // pages they share), each under a savepoint of its own: one that fails
  // leaves nothing behind and the others are written all the same. One
  // answer per request, in order, as applySettlement would give it; all of
  // them nothing when the transaction as a whole failed. Throws only
  // StoreConnectionLost, after which nothing of the batch is known to be
  // written: run it again, the round ids keep each settlement to one
  // payment. This one writes them one by one.
  virtual std::vector<std::optional<SettlementOutcome>> applySettlements(
      std::span<const SettlementRequest* const> requests);

  // The kept rounds (the `rounds` and `round_players` tables).
  // A round without a settlement; its id, or nothing when it could not be written.
  virtual std::optional<std::int64_t> keepAbandonedRound(const RoundRow& round) = 0;
  // The account's rounds (its name without case), newest first, with ids
  // below `before` (0: any). Bots' seats are not kept: a bot has none.
  virtual std::vector<RoundListEntry> roundsOf(const std::string& account, std::int64_t before, int limit) = 0;
  // The round's record, and whether `account` (without case) sat at it.
  virtual std::optional<StoredRound> round(std::int64_t id, const std::string& account) = 0;
  // Non-bot accounts by coins won, rounds won or rounds played over the last
  // `days` days (0: all time, from the accounts' own counters).
  virtual std::vector<LeaderEntry> leaderboard(LeaderOrder order, int days, int limit, std::int64_t now) = 0;
  // Deletes at most `batch` rounds settled before `olderThan`, oldest id
  // first, stopping at the first one settled later (ids grow with time);
  // how many went.
  virtual int pruneRounds(std::int64_t olderThan, int batch) = 0;
  // The highest sequence number of `server`'s round ids so far (0: none).
  virtual std::uint64_t lastRoundSequence(const std::string& server) = 0;

  // ---- several servers over one store (server/cluster.cpp) ---------------------------
  // Writes this server's row (game address, table count, table list) stamped
  // with the database's clock, and answers every server whose last heartbeat
  // is at most `freshSeconds` old and that is not draining, this one included
  // unless it drains. A draining server's seats stay held while it beats.
  virtual std::vector<ServerEntry> heartbeat(const ServerEntry& self, int freshSeconds) = 0;
  // A code for a seat at `server` (table -1: any), kept as its hash; it
  // replaces the account's earlier one and is good for `lifetimeSeconds`.
  // False, and nothing kept, when `server`'s last heartbeat says it drains:
  // the other servers learn that only at their next heartbeat.
  virtual bool putLoginCode(const std::string& account, const std::string& codeHash, const std::string& server,
                            int table, int lifetimeSeconds) = 0;
  virtual void dropLoginCode(const std::string& account) = 0;
  // Takes the account's code once, if it is this one, for `server` and not
  // expired: its table (-1: any), or nothing.
  virtual std::optional<int> takeLoginCode(const std::string& account, const std::string& codeHash,
                                           const std::string& server) = 0;
  // The account sits at `server`, unless a server with a fresh heartbeat
  // holds it already; true when it now sits here.
  virtual bool claimSeat(const std::string& account, const std::string& server, int freshSeconds) = 0;
  virtual void releaseSeat(const std::string& account, const std::string& server) = 0;
  // At start: whatever an earlier run of this server held is given up.
  virtual void releaseSeats(const std::string& server) = 0;

  virtual AuditFigures auditFigures() = 0;
  virtual int schemaVersion() = 0;
  // After StoreConnectionLost: connects again; false while the database
  // cannot be reached.
  virtual bool reconnect() { return false; }
};

// The database went away under a call; the call may be tried again once
// reconnect() succeeds.
struct StoreConnectionLost : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StoreConfig {
  // postgresql://... (or postgres://...) selects PostgreSQL; otherwise the
  // SQLite file accounts.sqlite3 in dataDir.
  std::string database;
  std::string dataDir = ".";
  std::int64_t startCoins = 10000;
  std::array<std::int64_t, 40> levelThresholds{};
};

bool isPostgresAddress(const std::string& database);
// Opens the store and brings its schema up to date; throws std::runtime_error.
std::unique_ptr<AccountStore> openAccountStore(const StoreConfig& config);

// The round id of sequence `n` of `server`: "NAME:N".
std::string roundId(const std::string& server, std::uint64_t n);

// What both stores keep beside a round's record. Its people's accounts in
// seat order, one a line (bots have no seat rows, so pruning finds the rows
// to delete from these), and back.
std::string roundPlayers(const RoundRow& round);
std::vector<std::string> splitRoundPlayers(const std::string& players);
// The nicknames of the two seats other than `seat`, in seat order.
std::array<std::string, 2> otherNicknames(const RoundRow& round, int seat);
// The lowest round id from which on every round was settled at `since` or
// later (one past `lastId` when none was), found by halving the ids, which
// grow with time. `settledAtFrom(id)` is the settled_at of the first round
// at `id` or above, which exists for every id up to `lastId`.
std::int64_t firstRoundSince(std::int64_t since, std::int64_t lastId,
                             const std::function<std::int64_t(std::int64_t)>& settledAtFrom);

}  // namespace velmora::server
