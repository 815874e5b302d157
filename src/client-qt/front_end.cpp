#include "front_end.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "advert_fetcher.h"
#include "port_set.h"
#include "dialog_windows.h"
#include "lobby_link.h"
#include "qt_ports.h"
#include "qt_sound.h"
#include "table_window.h"
#include "window_services.h"

namespace velmora::client::qt {

FrontEnd::FrontEnd(std::string commandLine) : commandLine_(std::move(commandLine)), painter_(pictures_) {
  adverts_ = std::make_unique<AdvertFetcher>(*this);
  painter_.setAdvertSource([this](int pane) { return adverts_->view(pane); });
  ports_ = std::make_unique<PortSet>(*this, ShippedProgramFolder(), ProgramFolder());
  ClientConfig config;
  config.packetLog = qgetenv("VELMORA_PACKET_LOG") == "1";
  config.autoPlay = qgetenv("VELMORA_AUTOPLAY") == "1";
  // Auto-play's pause before each answer; tests shorten it.
  bool pauseGiven = false;
  const int pause = qEnvironmentVariableIntValue("VELMORA_AUTOPLAY_PAUSE_MS", &pauseGiven);
  if (pauseGiven && pause >= 0 && pause <= 60000) config.autoPlayPauseMs = pause;
  client_ = std::make_unique<TableClient>(ports_->ports(), config);
  client_->setPresentation(presentation_);
  window_ = std::make_unique<TableWindow>(*this);
  dialogs_ = std::make_unique<DialogWindows>(*this, *window_);
}

// The dialogs go first: they may belong to the table window.
FrontEnd::~FrontEnd() { dialogs_.reset(); }

void FrontEnd::deliver(const std::function<void(TableClient&)>& event, std::string_view coalesce) {
  TableClient* client = core();
  if (!client || client->ended()) return;
  if (paused_) {
    const bool queued = !coalesce.empty() && std::any_of(deferred_.begin(), deferred_.end(), [&](const Deferred& d) {
      return d.coalesce == coalesce;
    });
    if (!queued) deferred_.push_back({event, std::string(coalesce)});
    return;
  }
  event(*client);
  syncWindows();
}

void FrontEnd::syncWindows() {
  if (!window_ || !core()) return;
  const Scene& scene = core()->scene();
  window_->sync();
  const Form* main = scene.findForm("MainForm");
  // Dialogs stand on the table window where it really is, which is not
  // where the scene put it once the player has moved it.
  const QPoint offset = main ? window_->pos() - QPoint(static_cast<int>(main->left), static_cast<int>(main->top))
                             : QPoint();
  dialogs_->sync(offset);
}

FormWindow* FrontEnd::formWindow(std::string_view form) { return dialogs_->find(form); }

void FrontEnd::pause(std::chrono::milliseconds duration) {
  QElapsedTimer paused;
  paused.start();
  syncWindows();
  paused_ = true;
  // Only the window system is served while paused: windows are mapped,
  // exposed and painted. Input and network wait, and whatever reaches
  // deliver() is kept for afterwards.
  QTimer wake;
  wake.start(10);
  const auto flags = QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
  while (paused.elapsed() < duration.count()) QCoreApplication::processEvents(flags);
  paused_ = false;
  if (!deferred_.empty()) QTimer::singleShot(0, [this] { runDeferred(); });
}

void FrontEnd::runDeferred() {
  while (!deferred_.empty() && !paused_) {
    Deferred next = std::move(deferred_.front());
    deferred_.pop_front();
    deliver(next.event);
  }
}

int FrontEnd::run() {
  if (replayOptions_) {
    QTimer::singleShot(0, [this] { startReplay(); });
    const int status = QApplication::exec();
    std::fprintf(stderr, "velmora: end: the table window was closed\n");
    std::fflush(stderr);
    return status;
  }
  QTimer::singleShot(0, [this] { deliver([this](TableClient& c) { c.load(commandLine_); }); });
  const int status = QApplication::exec();
  std::fprintf(stderr, "velmora: end: the table window was closed\n");
  std::fflush(stderr);
  return status;
}

}  // namespace velmora::client::qt
