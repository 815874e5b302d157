/*
 * Token bucket: each call credits whole kRefillMs steps since the last refill, up to kBurst, then
 * spends one token or counts a drop.
 */
#include "server/table/chat_flood.h"

#include <algorithm>

namespace velmora::server {

bool ChatFlood::allow(std::uint64_t nowMs) {
  if (!started_) {
    started_ = true;
    lastRefillMs_ = nowMs;
  }
  if (nowMs > lastRefillMs_) {
    const std::uint64_t earned = (nowMs - lastRefillMs_) / kRefillMs;
    if (earned > 0) {
      tokens_ = static_cast<int>(std::min<std::uint64_t>(kBurst, tokens_ + earned));
      // Keeps the leftover part of a step.
      lastRefillMs_ += earned * kRefillMs;
    }
  }
  if (tokens_ > 0) {
    --tokens_;
    dropped_ = 0;
    return true;
  }
  ++dropped_;
  return false;
}

}  // namespace velmora::server
