/*
 * Estimates, from the time and size of the latest burst, how many packets the client still holds
 * unread and when it will be down to the low-water mark.
 */
#include "server/net/replay_pacer.h"

namespace velmora::server {

std::size_t ReplayPacer::unread(Clock::time_point now) const {
  if (unreadAtBurst_ == 0 || now < burstAt_ + limits_.firstRead) return unreadAtBurst_;
  // The first packet is read at firstRead, then one per tick: with the defaults, 220 ms after a
  // burst (120 / 60) + 1 = 3 are read.
  const auto read = static_cast<std::size_t>((now - burstAt_ - limits_.firstRead) / limits_.tick) + 1;
  return read >= unreadAtBurst_ ? 0 : unreadAtBurst_ - read;
}

ReplayPacer::Clock::time_point ReplayPacer::nextBurst() const {
  if (unreadAtBurst_ <= limits_.lowWater) return burstAt_;
  // With 100 unread and a low-water mark of 8: 100 ms + 91 × 60 ms = 5560 ms, when unread() first
  // returns 8.
  return burstAt_ + limits_.firstRead + (unreadAtBurst_ - limits_.lowWater - 1) * limits_.tick;
}

}  // namespace velmora::server
