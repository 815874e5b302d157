/*
 * Counts logged-in connections per address, and reports when the descriptor count has come within
 * the reserve of the process limit.
 */
#include "server/net/connection_limits.h"

#include <sys/resource.h>

#include <algorithm>

#include <filesystem>
#include <system_error>

namespace velmora::server {

bool LoggedInPerAddress::full(const std::string& address) const {
  return limit_ > 0 && count(address) >= limit_;
}

int LoggedInPerAddress::count(const std::string& address) const {
  auto it = counts_.find(address);
  return it == counts_.end() ? 0 : it->second;
}

void LoggedInPerAddress::remove(const std::string& address) {
  auto it = counts_.find(address);
  // An address is erased when its count reaches zero, so only addresses with connections are kept.
  // Removing an unknown address does nothing.
  if (it != counts_.end() && --it->second <= 0) counts_.erase(it);
}

namespace {

std::size_t openDescriptors() {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

}  // namespace

DescriptorReserve::DescriptorReserve(std::size_t reserve, std::size_t limit) : reserve_(reserve), limit_(limit) {
  if (limit_ == 0) {
    rlimit l{};
    // If the limit cannot be read or is unlimited, 1u << 20 serves as the ceiling.
    limit_ = getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur != RLIM_INFINITY ? static_cast<std::size_t>(l.rlim_cur)
                                                                                : 1u << 20;
  }
  atStart_ = openDescriptors();
}

bool DescriptorReserve::withinReserve(int descriptor, std::size_t open) const {
  if (reserve_ == 0) return false;
  // Uses the larger of the descriptor number and the estimated count. With limit 1024, reserve 64,
  // atStart_ 10, open 900 and descriptor 955, used is 955, and 955 + 64 = 1019 < 1024 gives false.
  const std::size_t used = std::max(descriptor > 0 ? static_cast<std::size_t>(descriptor) : 0, atStart_ + open);
  return used + reserve_ >= limit_;
}

}  // namespace velmora::server
