// The velmora process: the Qt implementations of the core's ports, one
// TableClient with the table presentation installed, and the table window.
// Every event from Qt reaches the core through deliver(), which redraws the
// window afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/app/table_client.h"
#include "client/view/table_presentation.h"

namespace velmora::client::qt {

class TableWindow;
class AdvertFetcher;
struct PortSet;

class FrontEnd {
 public:
  explicit FrontEnd(std::string commandLine);
  ~FrontEnd();

  // Loads the table from the command line and runs the event loop.
  int run();

  // Runs one core event and brings the window up to date with the scene.
  void deliver(const std::function<void(TableClient&)>& event);

  TableClient& client() { return *client_; }
  TableWindow& window() { return *window_; }
  AdvertFetcher& adverts() { return *adverts_; }

 private:
  std::string commandLine_;
  TablePresentation presentation_;
  std::unique_ptr<AdvertFetcher> adverts_;
  std::unique_ptr<TableWindow> window_;
  std::unique_ptr<PortSet> ports_;
  std::unique_ptr<TableClient> client_;
};

}  // namespace velmora::client::qt
