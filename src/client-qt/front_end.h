// The velmora process: the Qt implementations of the core's ports, one
// TableClient with the table presentation installed, the table window and a
// window for every dialog form. Every event from Qt reaches the core through
// deliver(), which then brings the windows up to date with the scene.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "client/app/table_client.h"
#include "client/replay/replay_driver.h"
#include "client/view/table_presentation.h"
#include "core_delivery.h"
#include "form_view.h"
#include "picture_cache.h"
#include "scene_painter.h"

namespace velmora::client::qt {

class TableWindow;
class FormWindow;
class DialogWindows;
class AdvertFetcher;
struct PortSet;

// `velmora --replay FILE [--seat N] [--speed N] [--quit-at-end]`.
struct ReplayOptions {
  QString file;
  std::optional<int> seat;
  int speed = 1;
  bool quitAtEnd = false;
};
// The options, or why they are not understood.
std::variant<ReplayOptions, std::string> ParseReplayOptions(const QStringList& arguments);

class FrontEnd final : public QObject, public SceneHost, public CoreDelivery {
 public:
  explicit FrontEnd(std::string commandLine);
  // A replay: the table plays a round record or a packet log, offline.
  explicit FrontEnd(ReplayOptions replay);
  ~FrontEnd() override;

  // Loads the table from the command line and runs the event loop.
  int run();

  // SceneHost.
  const Scene& scene() const override { return core()->scene(); }
  ScenePainter& painter() override { return painter_; }
  // SceneHost and CoreDelivery.
  void deliver(const std::function<void(TableClient&)>& event, std::string_view coalesce = {}) override;

  // Brings every window in line with the scene: the table window, and a
  // window per dialog form that has ever been shown.
  void syncWindows();
  // The core's blocking pause: whatever the scene shows reaches the screen
  // first, then nothing reaches the core until the time is up (events that
  // arrive meanwhile wait and run afterwards).
  void pause(std::chrono::milliseconds duration) override;

  TableClient& client() { return *core(); }
  TableWindow& window() { return *window_; }
  AdvertFetcher& adverts() { return *adverts_; }
  // The dialog window of `form`, if it has been made.
  FormWindow* formWindow(std::string_view form);

 protected:
  // A replay's keys, wherever the focus is.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Deferred {
    std::function<void(TableClient&)> event;
    std::string coalesce;
  };
  void runDeferred();
  TableClient* core() const {
    if (replay_) return replay_->started() ? &replay_->client() : nullptr;
    return client_.get();
  }
  // Reads the file and starts the replay; ends the process when it is refused.
  void startReplay();
  void replayTick();
  [[noreturn]] void endReplay(const std::string& reason, int status);

  std::string commandLine_;
  TablePresentation presentation_;
  PictureCache pictures_;
  ScenePainter painter_;
  std::unique_ptr<AdvertFetcher> adverts_;
  std::unique_ptr<TableWindow> window_;
  std::unique_ptr<DialogWindows> dialogs_;
  std::unique_ptr<PortSet> ports_;
  std::unique_ptr<TableClient> client_;
  bool paused_ = false;
  std::deque<Deferred> deferred_;
  std::optional<ReplayOptions> replayOptions_;
  std::unique_ptr<replay::ReplayDriver> replay_;
  QElapsedTimer replayClock_;
  std::int64_t replayEndedAt_ = -1;
  int stepSaid_ = -1;
};

}  // namespace velmora::client::qt
