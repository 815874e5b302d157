/*
 * Builds a TableClient on this object's ports and sends every event through deliver. deliver drops
 * events once closing or ended, queues them while paused, and counts nesting so busy() can report
 * it. A pause starts the single-shot resume timer, and resume replays the queue in order.
 */
#include "soak_client.h"

#include <algorithm>

namespace velmora::soak {

SoakClient::SoakClient(std::string commandLine, std::uint32_t seed, int autoPlayPauseMs)
    : commandLine_(std::move(commandLine)), random_(seed) {
  client::ClientConfig config;
  // The dispatcher's packet log is how the tally sees every packet handled.
  config.packetLog = true;
  config.autoPlay = true;
  config.autoPlayPauseMs = autoPlayPauseMs;
  // client_ is the last member, so it is built after the ports it is given and destroyed before
  // them.
  client_ = std::make_unique<client::TableClient>(
      client::Ports{socket_, timers_, events_, lobby_, sound_, window_, files_, clock_, random_, end_}, config);
  client_->setPresentation(presentation_);
  resumeTimer_.setSingleShot(true);
  QObject::connect(&resumeTimer_, &QTimer::timeout, [this] { resume(); });
}

SoakClient::~SoakClient() {
  // Set before the socket closes, so any event the close raises is dropped by deliver.
  closing_ = true;
  socket_.close();
}

void SoakClient::start() {
  // Deferred to the event loop, so start returns before loading begins; the resume timer as
  // context drops the call if this object is gone.
  QTimer::singleShot(0, &resumeTimer_, [this] { deliver([this](client::TableClient& c) { c.load(commandLine_); }); });
}

void SoakClient::deliver(const std::function<void(client::TableClient&)>& event, std::string_view coalesce) {
  if (closing_ || client_->ended()) return;
  if (paused_) {
    // When a queued event already has the same non-empty key, the new one is dropped and the first
    // keeps its place.
    const bool queued = !coalesce.empty() && std::any_of(deferred_.begin(), deferred_.end(), [&](const Deferred& d) {
      return d.coalesce == coalesce;
    });
    if (!queued) deferred_.push_back({event, std::string(coalesce)});
    return;
  }
  ++depth_;
  event(*client_);
  --depth_;
}

// Only this core stops: the others on the loop keep playing meanwhile.
void SoakClient::pause(std::chrono::milliseconds duration) {
  paused_ = true;
  resumeTimer_.start(static_cast<int>(duration.count()));
}

void SoakClient::resume() {
  paused_ = false;
  // An event that pauses the core again stops the replay, and the rest waits for the next timeout.
  while (!deferred_.empty() && !paused_ && !closing_) {
    Deferred next = std::move(deferred_.front());
    deferred_.pop_front();
    deliver(next.event);
  }
}

bool SoakClient::backAtLobby() {
  // A reconnection under way means the lobby flag alone is not a return.
  return lobby_.backAtLobby && !socket_.isConnected() && !client_->connection().reconnecting;
}

}  // namespace velmora::soak
