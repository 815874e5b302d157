// Limits on creating accounts: each new account carries the start grant, so
// creating them by the thousand would mint coins. Creations are counted per
// address within an hour and in total within a minute, in memory (a restart
// forgets them; at the defaults that lets through at most one more hour's
// and minute's worth). The check is cheap and comes before any password is
// hashed. Called from the HTTP layer's workers.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmora::server {

class NewAccountLimits {
 public:
  using Clock = std::chrono::steady_clock;
  NewAccountLimits(int perAddressPerHour, int totalPerMinute);

  // Counts a creation from `address` now, or says why it may not be made.
  std::optional<std::string> take(const std::string& address, Clock::time_point now);

  std::size_t addressesTracked() const;

 private:
  void forgetOld(Clock::time_point now);

  mutable std::mutex mutex_;
  int perAddress_;
  int total_;
  // The times of the creations within the windows, oldest first.
  std::unordered_map<std::string, std::deque<Clock::time_point>> byAddress_;
  std::deque<Clock::time_point> all_;
  Clock::time_point lastSweep_{};
};

}  // namespace velmora::server
