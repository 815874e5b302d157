// The schedule of the 50 ms pump: eight periodic tasks, each with an on/off
// flag and a tick counter. Every tick raises all counters; a task runs when
// its counter has reached its threshold and its flag is on; a counter that
// reached its threshold starts again from 0 whether the task ran or not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::client {

// In the order a tick examines them.
enum class PumpTask : std::uint8_t {
  Send,
  Receive,
  LoginSend,
  Blink,
  TurnCountdown,
  ReadyCountdown,
  ConnectionWatch,
  BubbleHide,
};
inline constexpr std::size_t kPumpTaskCount = 8;

inline constexpr std::array<int, kPumpTaskCount> kPumpThresholds{1, 2, 4, 8, 20, 20, 1, 40};

inline constexpr int kPumpIntervalMs = 50;
inline constexpr int kKeepAliveIntervalMs = 5000;
// ReceiveTask runs without a dispatched packet during a round before the
// table is given up.
inline constexpr int kReceiveIdleLimit = 5000;

struct PumpState {
  std::array<bool, kPumpTaskCount> flag{};
  std::array<int, kPumpTaskCount> counter{};
  // Runs counted per task since launch; for tests and measurements.
  std::array<std::uint64_t, kPumpTaskCount> runs{};

  bool on(PumpTask t) const { return flag[index(t)]; }
  int& count(PumpTask t) { return counter[index(t)]; }
  // Flag on and counter 0: the task runs after one full period.
  void arm(PumpTask t) {
    flag[index(t)] = true;
    counter[index(t)] = 0;
  }
  void setFlag(PumpTask t, bool value) { flag[index(t)] = value; }
  void allOff() { flag.fill(false); }

  static constexpr std::size_t index(PumpTask t) { return static_cast<std::size_t>(t); }
};

}  // namespace velmora::client
