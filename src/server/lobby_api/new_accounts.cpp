/*
 * Limits account creation with sliding windows of timestamps under one mutex: a deque per address
 * covers an hour, and one shared deque covers a minute. take() prunes both windows, refuses when
 * either is full, and otherwise records the creation in both.
 */
#include "server/lobby_api/new_accounts.h"

namespace velmora::server {
namespace {

constexpr auto kAddressWindow = std::chrono::hours(1);
constexpr auto kTotalWindow = std::chrono::minutes(1);

void dropBefore(std::deque<NewAccountLimits::Clock::time_point>& times, NewAccountLimits::Clock::time_point limit) {
  while (!times.empty() && times.front() <= limit) times.pop_front();
}

}  // namespace

NewAccountLimits::NewAccountLimits(int perAddressPerHour, int totalPerMinute)
    : perAddress_(perAddressPerHour), total_(totalPerMinute) {}

std::optional<std::string> NewAccountLimits::take(const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  forgetOld(now);
  dropBefore(all_, now - kTotalWindow);
  // The total is checked first, so a refusal on it records nothing for the address.
  if (static_cast<int>(all_.size()) >= total_)
    return "too many new accounts on this server in the last minute; try again in a minute";
  auto& mine = byAddress_[address];
  // A time exactly one window old is dropped: with a limit of 3 and creations at 0, 10 and 20
  // minutes, a try at 30 is refused and one at 60 is allowed.
  dropBefore(mine, now - kAddressWindow);
  if (static_cast<int>(mine.size()) >= perAddress_) {
    // The operator[] above created this entry; an empty one is not left behind.
    if (mine.empty()) byAddress_.erase(address);
    return "too many new accounts from your address in the last hour; try again later";
  }
  mine.push_back(now);
  all_.push_back(now);
  return std::nullopt;
}

std::size_t NewAccountLimits::addressesTracked() const {
  std::lock_guard lock(mutex_);
  return byAddress_.size();
}

void NewAccountLimits::forgetOld(Clock::time_point now) {
  // Addresses whose last creation left the window are forgotten, at most
  // once a minute: the map holds the addresses of the last hour only.
  if (now - lastSweep_ < kTotalWindow) return;
  lastSweep_ = now;
  for (auto it = byAddress_.begin(); it != byAddress_.end();) {
    dropBefore(it->second, now - kAddressWindow);
    it = it->second.empty() ? byAddress_.erase(it) : std::next(it);
  }
}

}  // namespace velmora::server
