// Limits on logged-in connections that keep one address from taking every
// descriptor of the process: at most so many logged-in connections (players
// and spectators alike) from one address, and a reserve of descriptors that
// only players' logins may use - a spectator is refused once the table of
// descriptors has reached it, so that a player's login and the lobby API
// always find one.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace velmora::server {

class LoggedInPerAddress {
 public:
  // 0: no limit.
  explicit LoggedInPerAddress(int limit) : limit_(limit) {}
  bool full(const std::string& address) const;
  void add(const std::string& address) { ++counts_[address]; }
  void remove(const std::string& address);
  int count(const std::string& address) const;

 private:
  int limit_;
  std::unordered_map<std::string, int> counts_;
};

class DescriptorReserve {
 public:
  // `limit`: the process's descriptor limit, 0 to read it from the system.
  DescriptorReserve(std::size_t reserve, std::size_t limit = 0);
  // A connection whose descriptor number is `descriptor` (the lowest free
  // number when it was accepted, so at least that many were open) while
  // `open` connections were open, came in within the reserve.
  bool withinReserve(int descriptor, std::size_t open) const;
  std::size_t limit() const { return limit_; }

 private:
  std::size_t reserve_;
  std::size_t limit_;
  std::size_t atStart_;  // descriptors open before the first connection (files, the loop, the lobby API)
};

}  // namespace velmora::server
