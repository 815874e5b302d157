#include "server/net/scheduler.h"

#include <asio.hpp>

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

struct AsioScheduler::Timers {
  std::unordered_map<TimerId, std::unique_ptr<asio::steady_timer>> live;
};

AsioScheduler::AsioScheduler(asio::io_context& io) : io_(io), timers_(std::make_unique<Timers>()) {}

AsioScheduler::~AsioScheduler() {
  for (auto& [id, timer] : timers_->live) timer->cancel();
}

TimerId AsioScheduler::after(std::chrono::milliseconds delay, Task task) {
  TimerId id = nextId_++;
  auto timer = std::make_unique<asio::steady_timer>(io_, delay);
  timer->async_wait([this, id, task = std::move(task)](const std::error_code& ec) {
    if (ec) return;  // cancelled
    auto it = timers_->live.find(id);
    if (it == timers_->live.end()) return;
    timers_->live.erase(it);
    task();
  });
  timers_->live.emplace(id, std::move(timer));
  return id;
}

void AsioScheduler::cancel(TimerId id) {
  auto it = timers_->live.find(id);
  if (it == timers_->live.end()) return;
  it->second->cancel();
  timers_->live.erase(it);
}

}  // namespace velmora::server
