// One headless table client: the real client core (TableClient with the
// table's presentation and its auto-play switched on) on the real Qt socket,
// timer, wait, clock and chance ports, with quiet stand-ins for the lobby,
// the window, the sound and the program folder. Many run in one process on
// one Qt event loop; a pause of one core holds back only that core's events.
#pragma once

#include <QTimer>
#include <deque>
#include <memory>
#include <string>

#include "client/app/table_client.h"
#include "client/view/table_presentation.h"
#include "core_delivery.h"
#include "qt_ports.h"
#include "quiet_ports.h"
#include "stream_tally.h"

namespace velmora::soak {

class SoakClient final : public client::qt::CoreDelivery {
 public:
  SoakClient(std::string commandLine, std::uint32_t seed, int autoPlayPauseMs);
  ~SoakClient() override;
  SoakClient(const SoakClient&) = delete;
  SoakClient& operator=(const SoakClient&) = delete;

  // Loads the table from the launch command line, as the program's start does.
  void start();

  void deliver(const std::function<void(client::TableClient&)>& event, std::string_view coalesce = {}) override;
  void pause(std::chrono::milliseconds duration) override;

  client::TableClient& core() { return *client_; }
  const StreamTally& tally() const { return tally_; }
  // Inside one of its own events (possibly waiting): it must not be replaced now.
  bool busy() const { return depth_ > 0; }
  bool ended() const { return client_->ended(); }
  const std::string& endReason() const { return end_.reason; }
  // Given back to the lobby with no connection and no reconnection under way.
  bool backAtLobby();
  const QuietWindow& window() const { return window_; }

 private:
  struct Deferred {
    std::function<void(client::TableClient&)> event;
    std::string coalesce;
  };
  void resume();

  // First, so that it outlives every port that may still report an event
  // while the rest is taken down.
  bool closing_ = false;
  std::string commandLine_;
  StreamTally tally_;
  client::qt::SocketPortQt socket_{*this};
  client::qt::TimerPortQt timers_{*this};
  client::qt::EventLoopPortQt events_{*this};
  QuietLobby lobby_;
  client::qt::QuietSoundPort sound_;
  QuietWindow window_;
  QuietFiles files_{tally_};
  client::qt::ClockPortQt clock_;
  client::qt::RandomPortQt random_;
  RecordedEnd end_;
  client::TablePresentation presentation_;
  QTimer resumeTimer_;
  bool paused_ = false;
  std::deque<Deferred> deferred_;
  int depth_ = 0;
  std::unique_ptr<client::TableClient> client_;
};

}  // namespace velmora::soak
