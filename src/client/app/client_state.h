// The smaller groups of table state, each owned by the concern named.
#pragma once

#include <array>
#include <cstdint>

namespace velmora::client {

// Own play (turn time-outs, the play buttons).
struct PlayState {
  bool myTurnToPlay = false;
  int missedTurnLimit = 0;
  int missedTurns = 0;
};

// Chat: the rate gate and the blinking chat button.
struct ChatState {
  bool gateOpen = true;
  int blinkCount = 0;
  bool buttonHighlighted = false;  // AnNiu(1) shows its highlighted picture
};

struct SoundState {
  bool musicOn = true;
  bool effectsOn = true;
  bool voiceOn = true;
  bool outputOpen = false;
};

// Settlement and the round record.
struct ResultsState {
  std::array<double, 3> runningTotals{};
  int settlementRound = 0;
};

struct ViewState {
  double layoutScale = 1.0;  // 0.78125 on screens below 1024 x 768
  double layoutScaleY = 1.0;
};

}  // namespace velmora::client
