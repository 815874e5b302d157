// The velmora process: the Qt implementations of the core's ports, one
// TableClient with the table presentation installed, the table window and a
// window for every dialog form. Every event from Qt reaches the core through
// deliver(), which then brings the windows up to date with the scene.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "client/app/table_client.h"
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

class FrontEnd final : public SceneHost, public CoreDelivery {
 public:
  explicit FrontEnd(std::string commandLine);
  ~FrontEnd() override;

  // Loads the table from the command line and runs the event loop.
  int run();

  // SceneHost.
  const Scene& scene() const override { return client_->scene(); }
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

  TableClient& client() { return *client_; }
  TableWindow& window() { return *window_; }
  AdvertFetcher& adverts() { return *adverts_; }
  // The dialog window of `form`, if it has been made.
  FormWindow* formWindow(std::string_view form);

 private:
  struct Deferred {
    std::function<void(TableClient&)> event;
    std::string coalesce;
  };
  void runDeferred();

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
};

}  // namespace velmora::client::qt
