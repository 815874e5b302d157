// Pacing of a replay to what the table client can take.
//
// The client reads everything its socket holds into a receive ring of 128
// packets (34816 bytes; at 127 unread packets the next one ends the client
// with "receive ring full"). Its 50 ms pump hands at most one packet a tick
// to the table, and only from the second tick after bytes last arrived:
// every arrival sets the receive task's tick count back to 0, and the task
// runs at a count of 2. So a client that is sent something every tick or
// two hands nothing on at all, and one left alone drains one packet a tick.
//
// A replay longer than the ring - a spectator who comes in late to a long
// round, a player reconnecting after a long outage at a chatty table - is
// therefore sent in bursts: a burst that the ring can hold, then nothing
// until the client has (by a cautious estimate) read nearly all of it, then
// the next. Packets that come live meanwhile wait their turn behind the
// replay, in order. Once nothing is held and the client has read everything
// the connection sends unpaced again.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <vector>

#include "wire/packet.h"

namespace velmora::server {

struct PacingLimits {
  // Packets unread at the client after a burst: the ring's 127 less room for
  // what was sent just before the replay (the login result, the seats).
  std::size_t burst = 100;
  // The next burst goes once the client has at most this many left.
  std::size_t lowWater = 8;
  // After bytes arrive, the client's first packet leaves its ring two ticks
  // later, then one a tick; a tick a little longer than the client's 50 ms
  // keeps up with a client whose timer runs late.
  std::chrono::milliseconds firstRead{100};
  std::chrono::milliseconds tick{60};
};

class ReplayPacer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReplayPacer(PacingLimits limits = {}) : limits_(limits) {}

  // Packets to go in order after everything held before them.
  void hold(const std::vector<wire::Packet>& packets) { held_.insert(held_.end(), packets.begin(), packets.end()); }
  void hold(const wire::Packet& packet) { held_.push_back(packet); }
  // True while packets must go through the pacer: some are held, or the
  // client has not read all that was let go.
  bool pacing(Clock::time_point now) const { return !held_.empty() || unread(now) > 0; }
  // Calls `send` with each packet that may go now, in order.
  template <typename Send>
  void release(Clock::time_point now, Send&& send) {
    const std::size_t left = unread(now);
    if (held_.empty() || left > limits_.lowWater) return;
    std::size_t n = 0;
    for (; n + left < limits_.burst && !held_.empty(); ++n) {
      send(held_.front());
      held_.pop_front();
    }
    unreadAtBurst_ = left + n;
    burstAt_ = now;
  }
  std::size_t held() const { return held_.size(); }
  // The estimate of the packets the client has not read yet.
  std::size_t unread(Clock::time_point now) const;
  // When the client will be down to the low-water mark.
  Clock::time_point nextBurst() const;

 private:
  PacingLimits limits_;
  std::deque<wire::Packet> held_;
  std::size_t unreadAtBurst_ = 0;
  Clock::time_point burstAt_{};
};

}  // namespace velmora::server
