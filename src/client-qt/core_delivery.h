// How the Qt ports hand an event to one client core. The table window's
// front end implements it for its one client; a program running many client
// cores in one process implements it once per core.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

namespace velmora::client {
class TableClient;
}

namespace velmora::client::qt {

class CoreDelivery {
 public:
  virtual ~CoreDelivery() = default;
  // Runs one core event. Events that carry the same non-empty `coalesce` key
  // while the core is paused are run once afterwards, as a timer that fell
  // due several times would be.
  virtual void deliver(const std::function<void(TableClient&)>& event, std::string_view coalesce = {}) = 0;
  // The core's blocking pause: nothing reaches the core until the time is up;
  // events that arrive meanwhile wait and run afterwards.
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace velmora::client::qt
