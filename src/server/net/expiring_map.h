// Entries by account name that expire: login codes, the streams of closed
// tables. Expiry costs O(1) per entry: the entries wait in a queue in the
// order they expire (a map's lifetimes are one constant, so puts come in that
// order), and each step of the loop drops the ones due from its front. When
// every connection closes at once, N closes cost O(N), not O(N²).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

#include "server/store/account.h"

namespace velmora::server {

template <typename Value>
class ExpiringMap {
 public:
  using Clock = std::chrono::steady_clock;
  struct Entry {
    Value value;
    Clock::time_point until;
  };

  // Replaces the account's entry.
  void put(const std::string& key, Value value, Clock::time_point until) {
    map_.insert_or_assign(key, Entry{std::move(value), until});
    queue_.emplace_back(until, key);
  }
  // The account's entry while it has not expired.
  Entry* find(const std::string& key, Clock::time_point now) {
    ++work_;
    auto it = map_.find(key);
    if (it == map_.end()) return nullptr;
    if (now >= it->second.until) {
      map_.erase(it);
      return nullptr;
    }
    return &it->second;
  }
  void erase(const std::string& key) { map_.erase(key); }
  // Drops every entry due by `now`. An entry replaced since it was queued is
  // left to its own, later place in the queue.
  void dropExpired(Clock::time_point now) {
    while (!queue_.empty() && queue_.front().first <= now) {
      ++work_;
      auto it = map_.find(queue_.front().second);
      if (it != map_.end() && it->second.until <= now) map_.erase(it);
      queue_.pop_front();
    }
  }
  std::size_t size() const { return map_.size(); }
  // Entries looked at so far, for the tests that check expiry costs O(1).
  std::uint64_t work() const { return work_; }

 private:
  std::unordered_map<std::string, Entry, AccountNameHash, AccountNameEqual> map_;
  std::deque<std::pair<Clock::time_point, std::string>> queue_;
  std::uint64_t work_ = 0;
};

}  // namespace velmora::server
