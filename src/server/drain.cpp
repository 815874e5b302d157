// The graceful stop the service manager asks for with SIGTERM: nobody new
// sits down, the rounds being played go on to their settlement, and the
// server closes once none is left or the time given for it has run out.
#include "server/server.h"

#include <algorithm>

namespace velmora::server {
namespace {

constexpr std::chrono::milliseconds kDrainCheck{100};

}  // namespace

void Server::beginDrain(std::function<void()> drained) {
  if (draining_ || stopped_) return;
  draining_ = true;
  drained_ = std::move(drained);
  drainDeadline_ = now_() + std::chrono::seconds(settings_.drainSeconds);
  int running = 0;
  for (const auto& table : tables_) running += table->roundInProgress() ? 1 : 0;
  log("shutting down: no new seats or rounds; " + std::to_string(running) + " round(s) may play on for up to " +
      std::to_string(settings_.drainSeconds) + " s");
  // The other servers sharing the store stop offering this one.
  heartbeatNow();
  drainTimer_ = std::make_unique<asio::steady_timer>(io_);
  checkDrained();
}

void Server::checkDrained() {
  if (stopped_ || !drained_) return;
  const bool busy = std::any_of(tables_.begin(), tables_.end(), [](const auto& t) { return t->roundInProgress(); });
  if (!busy || now_() >= drainDeadline_) {
    log(busy ? "shutting down: the time for running rounds is up" : "shutting down: no round is running");
    auto done = std::move(drained_);
    drained_ = nullptr;
    done();
    return;
  }
  drainTimer_->expires_after(kDrainCheck);
  drainTimer_->async_wait([this](const std::error_code& ec) {
    if (!ec) checkDrained();
  });
}

void Server::stopNow() {
  // A settlement already handed to the database worker is written whole
  // before the worker ends (stop() waits for it); any other running round
  // moves no coins.
  for (const auto& table : tables_)
    if (table->roundInProgress())
      log("table " + std::to_string(table->id()) + ": round " + std::to_string(table->roundsDealt()) +
          (table->settling() ? " ends with its settlement being written" : " cut short by the shutdown; no coins moved"));
  if (drainTimer_) drainTimer_->cancel();
  drained_ = nullptr;
  stop();
}

}  // namespace velmora::server
