#include "server/net/scheduler.h"

#include <asio.hpp>

#include <algorithm>

namespace velmora::server {

TimerId ManualScheduler::after(std::chrono::milliseconds delay, Task task) {
  TimerId id = nextId_++;
  auto due = now_ + std::max(delay, std::chrono::milliseconds(0));
  queue_.emplace(std::make_pair(due, id), std::move(task));
  due_[id] = due;
  return id;
}

void ManualScheduler::cancel(TimerId id) {
  auto it = due_.find(id);
  if (it == due_.end()) return;
  queue_.erase({it->second, id});
  due_.erase(it);
}

std::size_t ManualScheduler::runUntilIdle(std::size_t limit) {
  std::size_t ran = 0;
  while (!queue_.empty() && ran < limit) {
    auto it = queue_.begin();
    now_ = std::max(now_, it->first.first);
    Task task = std::move(it->second);
    due_.erase(it->first.second);
    queue_.erase(it);
    task();
    ++ran;
  }
  return ran;
}

void ManualScheduler::advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  while (!queue_.empty() && queue_.begin()->first.first <= until) runUntilIdle(1);
  now_ = until;
}

// A task's id: its slot in the low half, the slot's generation in the high
// half, so that an id whose task ran or was cancelled never names the task
// that took its slot later.
namespace {
TimerId idOf(std::uint32_t slot, std::uint32_t generation) {
  return (static_cast<TimerId>(generation) << 32) | slot;
}
}  // namespace

struct AsioScheduler::Timer {
  explicit Timer(asio::io_context& io) : timer(io) {}
  asio::steady_timer timer;
};

AsioScheduler::AsioScheduler(asio::io_context& io) : timer_(std::make_unique<Timer>(io)) {}

AsioScheduler::~AsioScheduler() { timer_->timer.cancel(); }

TimerId AsioScheduler::after(std::chrono::milliseconds delay, Task task) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  ++s.generation;  // generation 0 is never handed out: id 0 stays "no timer"
  s.live = true;
  s.task = std::move(task);
  ++live_;
  heap_.push_back({Clock::now() + std::max(delay, std::chrono::milliseconds(0)), nextOrder_++, slot, s.generation});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
  arm();
  return idOf(slot, s.generation);
}

void AsioScheduler::cancel(TimerId id) {
  const auto slot = static_cast<std::uint32_t>(id & 0xFFFFFFFFu);
  const auto generation = static_cast<std::uint32_t>(id >> 32);
  if (slot >= slots_.size()) return;
  Slot& s = slots_[slot];
  if (!s.live || s.generation != generation) return;
  s.live = false;
  s.task = nullptr;
  freeSlots_.push_back(slot);
  --live_;
  // Cancelled entries are dropped as they come due; a heap that is mostly
  // cancelled ones (clocks set far ahead and cancelled at once) is swept.
  if (heap_.size() > 1024 && heap_.size() > 4 * live_) sweep();
}

void AsioScheduler::sweep() {
  std::erase_if(heap_, [this](const Entry& e) { return !current(e); });
  std::make_heap(heap_.begin(), heap_.end(), Later{});
}

void AsioScheduler::arm() {
  while (!heap_.empty() && !current(heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
  }
  if (running_ || heap_.empty()) return;
  const Clock::time_point due = heap_.front().due;
  if (armedFor_ && *armedFor_ <= due) return;  // goes off in time already
  armedFor_ = due;
  timer_->timer.expires_at(due);  // cancels a wait for a later time
  timer_->timer.async_wait([this](const std::error_code& ec) {
    if (ec) return;  // set again for an earlier time, or the loop stops
    armedFor_.reset();
    runDue();
  });
}

void AsioScheduler::runDue() {
  running_ = true;
  const Clock::time_point now = Clock::now();
  while (!heap_.empty() && heap_.front().due <= now) {
    const Entry e = heap_.front();
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
    if (!current(e)) continue;
    Slot& s = slots_[e.slot];
    Task task = std::move(s.task);
    s.task = nullptr;
    s.live = false;
    freeSlots_.push_back(e.slot);
    --live_;
    task();  // may set and cancel timers
  }
  running_ = false;
  arm();
}

}  // namespace velmora::server
