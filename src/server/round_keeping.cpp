// The rounds' records: a settled round's goes with its settlement (see
// Server::recordSettlement), an abandoned round's alone; both are pruned
// after --keep-rounds-days, a small batch at a time, on the database worker.
#include <ctime>

#include "server/server.h"

namespace velmora::server {
namespace {

constexpr int kPruneBatch = 200;
constexpr std::chrono::seconds kPruneEvery{60};
// While a batch came back full there is more to go: the next one soon.
constexpr std::chrono::milliseconds kPruneCatchUp{250};

}  // namespace

void Server::recordAbandonedRound(RoundRow round) {
  withStore<bool>([round = std::move(round)](AccountStore& s) { return s.keepAbandonedRound(round).has_value(); },
                  [this](std::optional<bool> kept) {
                    if (!kept || !*kept) log("an abandoned round's record could not be written");
                  });
}

void Server::pruneRoundsLater(std::chrono::milliseconds delay) {
  if (settings_.keepRoundsDays <= 0 || stopped_) return;
  pruneTimer_ = scheduler_.after(delay, [this] {
    pruneTimer_ = 0;
    if (stopped_) return;
    const std::int64_t cutoff =
        static_cast<std::int64_t>(std::time(nullptr)) - std::int64_t{settings_.keepRoundsDays} * 86400;
    withStore<int>([cutoff](AccountStore& s) { return s.pruneRounds(cutoff, kPruneBatch); },
                   [this](std::optional<int> gone) {
                     if (gone && *gone > 0)
                       log("pruned " + std::to_string(*gone) + " round records older than " +
                           std::to_string(settings_.keepRoundsDays) + " days");
                     pruneRoundsLater(gone && *gone == kPruneBatch ? kPruneCatchUp
                                                                    : std::chrono::milliseconds(kPruneEvery));
                   });
  });
}

}  // namespace velmora::server
