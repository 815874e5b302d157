// The chat's flood limit: a person types a line every few seconds at most,
// and the send button may send two in quick succession; a client that sends
// many times that is flooding the table. Each sender has a bucket of lines
// that refills at a steady rate; a line finding it empty is dropped.
#pragma once

#include <cstdint>

namespace velmora::server {

class ChatFlood {
 public:
  static constexpr int kBurst = 12;                // lines at once
  static constexpr std::uint64_t kRefillMs = 500;  // one more line each half second

  // Whether a line sent at `nowMs` is relayed.
  bool allow(std::uint64_t nowMs);
  // Lines dropped since the flood began; 1 on the first drop (the one to log).
  std::uint64_t dropped() const { return dropped_; }

 private:
  int tokens_ = kBurst;
  std::uint64_t lastRefillMs_ = 0;
  bool started_ = false;
  std::uint64_t dropped_ = 0;
};

}  // namespace velmora::server
