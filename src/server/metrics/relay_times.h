// The relay histogram's clock: a play is timed from the moment its packet
// was read to the end of the turn in which its relay was written to the
// sockets. The times of a turn's plays wait in a small list and are counted
// together by one handler posted behind the turn's writes, so counting
// costs two clock readings and a few additions a play, and no allocation
// once the list has grown to a turn's plays.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <vector>

#include "server/metrics/metrics.h"

namespace velmora::server {

class RelayTimes {
 public:
  using Clock = std::chrono::steady_clock;

  RelayTimes(asio::io_context& io, Histogram& into) : io_(io), into_(into) {}

  // A play read at `readAt` has been handed to its table; its relay is
  // queued and goes out with this turn's writes.
  void relayed(Clock::time_point readAt) {
    if (readAt_.empty())
      asio::post(io_, [this] {
        const auto now = Clock::now();
        for (const auto at : readAt_) into_.observe(now - at);
        readAt_.clear();
      });
    readAt_.push_back(readAt);
  }

 private:
  asio::io_context& io_;
  Histogram& into_;
  std::vector<Clock::time_point> readAt_;
};

}  // namespace velmora::server
