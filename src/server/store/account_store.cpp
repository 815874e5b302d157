/*
 * Shared store helpers: choosing and opening the backend from the configuration, a one-by-one
 * default for batched settlements, and the round bookkeeping that both backends use. That
 * bookkeeping packs the players' account names into one newline-separated column, lists the other
 * seats' nicknames and finds the first round of a time window by bisection over ids.
 */
#include "server/store/account_store.h"

#include <algorithm>
#include <filesystem>

#include "server/store/postgres/postgres_store.h"
#include "server/store/sqlite/sqlite_store.h"

namespace velmora::server {

// A prefix test: rfind from position 0 can match only at the start.
bool isPostgresAddress(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<AccountStore> openAccountStore(const StoreConfig& config) {
  if (isPostgresAddress(config.database))
    return std::make_unique<PostgresAccountStore>(config.database, config.startCoins, config.levelThresholds);
  // Any other non-empty value is refused rather than taken as a SQLite path.
  if (!config.database.empty())
    throw std::runtime_error("--database takes a postgresql:// address; SQLite is chosen with --data DIR");
  return std::make_unique<SqliteAccountStore>((std::filesystem::path(config.dataDir) / "accounts.sqlite3").string(),
                                              config.startCoins, config.levelThresholds);
}

std::vector<std::optional<SettlementOutcome>> AccountStore::applySettlements(
    std::span<const SettlementRequest* const> requests) {
  std::vector<std::optional<SettlementOutcome>> outcomes;
  outcomes.reserve(requests.size());
  // An exception from one request leaves the requests after it unapplied and no outcomes returned.
  for (const SettlementRequest* request : requests) outcomes.push_back(applySettlement(*request));
  return outcomes;
}

std::string roundId(const std::string& server, std::uint64_t n) { return server + ":" + std::to_string(n); }

std::string roundPlayers(const RoundRow& round) {
  std::string players;
  for (const RoundSeatRow& seat : round.seats) {
    if (seat.bot) continue;
    if (!players.empty()) players += '\n';
    players += seat.account;
  }
  return players;
}

std::vector<std::string> splitRoundPlayers(const std::string& players) {
  std::vector<std::string> accounts;
  std::size_t at = 0;
  while (at < players.size()) {
    // The last name has no '\n' after it, so find's npos is capped at the size. Empty pieces are
    // skipped: "a\n\nb" gives {"a", "b"}.
    const std::size_t end = std::min(players.find('\n', at), players.size());
    if (end > at) accounts.push_back(players.substr(at, end - at));
    at = end + 1;
  }
  return accounts;
}

std::array<std::string, 2> otherNicknames(const RoundRow& round, int seat) {
  std::array<std::string, 2> others;
  std::size_t k = 0;
  for (int s = 0; s < 3; ++s)
    if (s != seat) others[k++] = round.seats[static_cast<std::size_t>(s)].nickname;
  return others;
}

std::int64_t firstRoundSince(std::int64_t since, std::int64_t lastId,
                             const std::function<std::int64_t(std::int64_t)>& settledAtFrom) {
  // Bisection over [0, lastId + 1]. With rounds 1..5 settled at 100, 200, 300, 400, 500 and since
  // = 250, the middles 3, 1 and 2 narrow the range to 3.
  std::int64_t low = 0, high = lastId + 1;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (settledAtFrom(middle) >= since)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

}  // namespace velmora::server
