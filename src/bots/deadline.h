// The time a decision may take. The searches ask it between positions; the
// steady clock is read through the vDSO in tens of nanoseconds, against a
// microsecond or more for each position, so every check reads it.
#pragma once

#include <chrono>

namespace velmora::bots {

// Every decision, search included, stays within this (the table's per-move
// budget for a bot).
inline constexpr std::chrono::milliseconds kDecisionBudget{50};
// The endgame search stops here, leaving the rest of the budget for
// choosing among the moves by plan.
inline constexpr std::chrono::milliseconds kSearchBudget{20};

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(Clock::duration budget) : end_(Clock::now() + budget) {}
  bool Passed() const { return Clock::now() >= end_; }

 private:
  Clock::time_point end_;
};

}  // namespace velmora::bots
