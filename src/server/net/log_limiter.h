// Keeps one noisy peer from filling the log. Per key (a peer's address), at
// most `burst` lines are written within a window; the rest are only counted,
// and one summary line tells how many were held back once the window ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::server {

class LogLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  LogLimiter(int burst, std::chrono::milliseconds window);

  // True when a line about `key` may be written now; otherwise it is counted.
  bool admit(const std::string& key, Clock::time_point now);
  // Summaries of the windows that have ended with lines held back, and the
  // keys that went quiet are forgotten.
  std::vector<std::string> expire(Clock::time_point now);

 private:
  struct Window {
    Clock::time_point start;
    int written = 0;
    std::uint64_t held = 0;
  };
  int burst_;
  std::chrono::milliseconds window_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace velmora::server
