// Timers as the tables see them. The server runs them on its asio loop; the
// benchmark and table tests run them on a manual queue with virtual time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace asio {
class io_context;
}

namespace velmora::server {

using TimerId = std::uint64_t;

class Scheduler {
 public:
  using Task = std::function<void()>;
  virtual ~Scheduler() = default;
  virtual TimerId after(std::chrono::milliseconds delay, Task task) = 0;
  // Cancelling a timer that already ran or was cancelled does nothing.
  virtual void cancel(TimerId id) = 0;
};

// Virtual time: tasks run in due order when the owner calls run*.
class ManualScheduler final : public Scheduler {
 public:
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;
  // Runs due tasks in order (tasks may add tasks); returns how many ran.
  std::size_t runUntilIdle(std::size_t limit = SIZE_MAX);
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds now() const { return now_; }
  bool empty() const { return queue_.empty(); }

 private:
  std::chrono::milliseconds now_{0};
  TimerId nextId_ = 1;
  // Ordered by (due time, id): equal due times run in the order scheduled.
  std::map<std::pair<std::chrono::milliseconds, TimerId>, Task> queue_;
  std::unordered_map<TimerId, std::chrono::milliseconds> due_;
};

class AsioScheduler final : public Scheduler {
 public:
  explicit AsioScheduler(asio::io_context& io);
  ~AsioScheduler() override;
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;

 private:
  struct Timers;
  asio::io_context& io_;
  std::unique_ptr<Timers> timers_;
  TimerId nextId_ = 1;
};

}  // namespace velmora::server
