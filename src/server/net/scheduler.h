// Timers as the tables see them. The server runs them on its asio loop; the
// benchmark and table tests run them on a manual queue with virtual time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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

// The loop's timers on one asio timer: the tasks wait in a heap by due
// time, and the asio timer is set for the earliest. Setting and cancelling a
// clock (every turn of every table does both) costs a heap step and no
// allocation once the heap and the slots have grown; a cancelled task's
// heap entry stays until it comes due or the heap is swept.
class AsioScheduler final : public Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  explicit AsioScheduler(asio::io_context& io);
  ~AsioScheduler() override;
  TimerId after(std::chrono::milliseconds delay, Task task) override;
  void cancel(TimerId id) override;

  // Tasks waiting, and heap entries (live or cancelled): for tests.
  std::size_t pending() const { return live_; }
  std::size_t heapEntries() const { return heap_.size(); }

 private:
  struct Slot {
    Task task;
    std::uint32_t generation = 0;
    bool live = false;
  };
  struct Entry {
    Clock::time_point due;
    std::uint64_t order;  // tasks due at the same time run in the order set
    std::uint32_t slot;
    std::uint32_t generation;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  bool current(const Entry& e) const { return slots_[e.slot].live && slots_[e.slot].generation == e.generation; }
  void arm();
  void runDue();
  void sweep();

  struct Timer;
  std::unique_ptr<Timer> timer_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<Entry> heap_;
  std::uint64_t nextOrder_ = 0;
  std::size_t live_ = 0;
  // When the asio timer is set to go off, if it is.
  std::optional<Clock::time_point> armedFor_;
  bool running_ = false;
};

}  // namespace velmora::server
