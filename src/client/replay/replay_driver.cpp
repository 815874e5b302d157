#include "client/replay/replay_driver.h"

#include <algorithm>

namespace velmora::client::replay {
namespace {

// The launch line of a watcher of `seat` that connects nowhere: connect
// mode 1 is neither the direct connection nor the proxy, so the table only
// waits. The account goes in only as plain letters and digits, the caption
// without the field separator.
std::string launchLineFor(const ReplayScript& script) {
  std::string account;
  for (char c : script.account)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      account += c;
  if (account.empty() || account.size() > 16 || account.size() != script.account.size()) account = "replay";
  std::string caption = script.caption;
  std::replace(caption.begin(), caption.end(), '$', ' ');
  return account + "$replay$127.0.0.1$1$" + caption + "$1$$0$$$" + std::to_string(script.seat);
}

}  // namespace

ReplayDriver::ReplayDriver(ReplayScript script, OutsidePorts outside, PresentationSeams* seams)
    : script_(std::move(script)), outside_(outside), seams_(seams), launchLine_(launchLineFor(script_)) {}

ReplayDriver::~ReplayDriver() = default;

std::unique_ptr<ReplayDriver::Run> ReplayDriver::freshRun(bool quiet) {
  auto run = std::make_unique<Run>(outside_);
  run->platform.quiet = quiet;
  ClientConfig config;  // no auto-play, no packet log
  run->client = std::make_unique<TableClient>(run->platform.ports(), config);
  if (seams_ != nullptr) run->client->setPresentation(*seams_);
  run->platform.attach(*run->client);
  run->client->load(launchLine_);
  run->platform.setLoaded();
  if (!run->client->ended()) {
    // The pump runs the table's clocks and bubbles; with no connection
    // it has nothing to send or receive.
    run->client->setPumpEnabled(true);
    // The counter's control is made at the same moment of every run.
    ShowStepCounter(*run->client, 0, steps(), speed_, false);
    for (const wire::Packet& p : script_.steps.front().packets) run->client->onServerPacket(p);
  }
  return run;
}

void ReplayDriver::deliver(Run& run, int k) {
  run.platform.advanceTo(timeOf(k));
  TableClient& client = *run.client;
  const ReplayStep& step = script_.steps[static_cast<std::size_t>(k)];
  for (const wire::Packet& p : step.packets) {
    if (client.ended()) return;
    client.onServerPacket(p);
  }
  if (!client.ended()) ShowOpenHands(client, step);
}

std::string ReplayDriver::dryRun() {
  auto run = freshRun(true);
  for (int k = 1; k <= steps() && !run->client->ended(); ++k) deliver(*run, k);
  connectAttempts_ += run->platform.connectAttempts();
  writesRefused_ += run->platform.writesRefused();
  return run->client->ended() ? run->platform.endReason() : std::string();
}

void ReplayDriver::start() { goTo(0); }

void ReplayDriver::goTo(int target) {
  target = std::clamp(target, 0, steps());
  if (run_) {
    connectAttempts_ += run_->platform.connectAttempts();
    writesRefused_ += run_->platform.writesRefused();
  }
  run_.reset();
  run_ = freshRun(true);
  for (int k = 1; k <= target && !run_->client->ended(); ++k) deliver(*run_, k);
  run_->platform.quiet = false;
  step_ = target;
  showCounter();
}

void ReplayDriver::togglePlay() { setPlaying(!playing_); }

void ReplayDriver::setPlaying(bool on) {
  // Play at the end starts over.
  if (on && run_ && atEnd()) goTo(0);
  playing_ = on;
  showCounter();
}

void ReplayDriver::setSpeed(int speed) {
  speed_ = speed >= 4 ? 4 : speed >= 2 ? 2 : 1;
  showCounter();
}

void ReplayDriver::stepOn() {
  if (!run_ || atEnd() || run_->client->ended()) return;
  deliver(*run_, ++step_);
  if (atEnd()) playing_ = false;
  showCounter();
}

void ReplayDriver::stepBack() {
  playing_ = false;
  goTo(step_ - 1);
}

void ReplayDriver::advance(std::int64_t realMs) {
  if (!run_ || !playing_ || realMs <= 0 || run_->client->ended()) return;
  const std::int64_t target = run_->platform.now() + realMs * speed_;
  while (!atEnd() && timeOf(step_ + 1) <= target && !run_->client->ended()) deliver(*run_, ++step_);
  if (!run_->client->ended()) run_->platform.advanceTo(target);
  if (atEnd()) playing_ = false;
  showCounter();
}

void ReplayDriver::showCounter() {
  if (run_ && !run_->client->ended()) ShowStepCounter(*run_->client, step_, steps(), speed_, playing_);
}

}  // namespace velmora::client::replay
