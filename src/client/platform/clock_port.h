// Time and chance. The fakes drive both deterministically.
#pragma once

#include <cstdint>

namespace velmora::client {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class ClockPort {
 public:
  virtual ~ClockPort() = default;
  // Monotonic milliseconds since an arbitrary start.
  virtual std::int64_t nowMs() const = 0;
  // Local wall-clock time, for the texts shown to the player.
  virtual TimeOfDay timeOfDay() const = 0;
};

class RandomPort {
 public:
  virtual ~RandomPort() = default;
  // Uniform in 0 .. bound-1; 0 when bound is 0.
  virtual std::uint32_t below(std::uint32_t bound) = 0;
};

}  // namespace velmora::client
