// Waiting inside a handler. Several paths of the table wait for a condition
// while other events (timers, socket, lobby, input) keep being handled; the
// departure handlers block the thread outright for a fixed time.
#pragma once

#include <chrono>
#include <functional>

namespace velmora::client {

class EventLoopPort {
 public:
  virtual ~EventLoopPort() = default;
  // Runs other events until `done()` holds or `bound` has passed (measured on
  // the platform clock). Returns whether `done()` held. Events handled meanwhile
  // may re-enter the core.
  virtual bool waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) = 0;
  // Blocks the thread; no event is handled meanwhile.
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace velmora::client
