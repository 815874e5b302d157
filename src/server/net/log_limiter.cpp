/*
 * Limits log lines per key within fixed windows that start at a key's first line. admit counts the
 * lines, and expire reports the finished windows and forgets them.
 */
#include "server/net/log_limiter.h"

namespace velmora::server {

LogLimiter::LogLimiter(int burst, std::chrono::milliseconds window) : burst_(burst), window_(window) {}

bool LogLimiter::admit(const std::string& key, Clock::time_point now) {
  auto [it, fresh] = windows_.try_emplace(key);
  Window& w = it->second;
  if (fresh) w.start = now;
  // written never resets inside a window. Only expire, by erasing the entry, starts a new one, so
  // every line past burst is held until then.
  if (w.written < burst_) {
    ++w.written;
    return true;
  }
  ++w.held;
  return false;
}

std::vector<std::string> LogLimiter::expire(Clock::time_point now) {
  std::vector<std::string> summaries;
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (now - it->second.start < window_) {
      ++it;
      continue;
    }
    // A window with nothing held back ends silently.
    if (it->second.held > 0)
      summaries.push_back(it->first + ": " + std::to_string(it->second.held) + " more lines held back in the last " +
                          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(window_).count()) + " s");
    it = windows_.erase(it);
  }
  return summaries;
}

}  // namespace velmora::server
