#include "server/store/account_store.h"

#include <filesystem>

#include "server/store/postgres/postgres_store.h"
#include "server/store/sqlite/sqlite_store.h"

namespace velmora::server {

bool isPostgresAddress(const std::string& database) {
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<AccountStore> openAccountStore(const StoreConfig& config) {
  if (isPostgresAddress(config.database))
    return std::make_unique<PostgresAccountStore>(config.database, config.startCoins, config.levelThresholds);
  if (!config.database.empty())
    throw std::runtime_error("--database takes a postgresql:// address; SQLite is chosen with --data DIR");
  return std::make_unique<SqliteAccountStore>((std::filesystem::path(config.dataDir) / "accounts.sqlite3").string(),
                                              config.startCoins, config.levelThresholds);
}

std::vector<std::optional<SettlementOutcome>> AccountStore::applySettlements(
    std::span<const SettlementRequest* const> requests) {
  std::vector<std::optional<SettlementOutcome>> outcomes;
  outcomes.reserve(requests.size());
  for (const SettlementRequest* request : requests) outcomes.push_back(applySettlement(*request));
  return outcomes;
}

std::string roundId(const std::string& server, std::uint64_t n) { return server + ":" + std::to_string(n); }

}  // namespace velmora::server
