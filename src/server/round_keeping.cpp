// The rounds' records: written with their settlement (or alone for an
// abandoned round) and pruned after --keep-rounds-days, a small batch at a
// time so that no turn of the loop spends long on it.
#include <ctime>

#include "server/server.h"

namespace velmora::server {
namespace {

constexpr int kPruneBatch = 200;
constexpr std::chrono::seconds kPruneEvery{60};
// While a batch came back full there is more to go: the next one soon.
constexpr std::chrono::milliseconds kPruneCatchUp{250};

}  // namespace

std::optional<std::vector<Account>> Server::recordRoundSettlement(const std::vector<AccountChange>& changes,
                                                                  const std::string& summary, RoundRow round) {
  return timedSettlement([&] { return accounts_.applySettlement(changes, summary, round); });
}

void Server::recordAbandonedRound(RoundRow round) {
  if (!accounts_.keepAbandonedRound(round)) log("an abandoned round's record could not be written");
}

void Server::pruneRoundsLater(std::chrono::milliseconds delay) {
  if (settings_.keepRoundsDays <= 0 || stopped_) return;
  pruneTimer_ = scheduler_.after(delay, [this] {
    pruneTimer_ = 0;
    if (stopped_) return;
    const std::int64_t cutoff =
        static_cast<std::int64_t>(std::time(nullptr)) - std::int64_t{settings_.keepRoundsDays} * 86400;
    const int gone = accounts_.pruneRounds(cutoff, kPruneBatch);
    if (gone > 0) log("pruned " + std::to_string(gone) + " round records older than " +
                      std::to_string(settings_.keepRoundsDays) + " days");
    pruneRoundsLater(gone == kPruneBatch ? kPruneCatchUp : std::chrono::milliseconds(kPruneEvery));
  });
}

}  // namespace velmora::server
