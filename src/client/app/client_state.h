// The smaller groups of table state, each owned by the concern named.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/play/play_state.h"
#include "client/view/picture_tables.h"

namespace velmora::client {


// Chat: the rate gate, the blinking chat button and the private line.
struct ChatState {
  bool gateOpen = true;
  int blinkCount = 0;
  bool buttonHighlighted = false;  // AnNiu(1) shows its highlighted picture
  std::string whisperPrefix;       // "你对<name>说 ：" while a private line is written
  std::uint8_t whisperTarget = 0;  // SeatMask of its addressee
  std::string savedText;           // the chat box before a Backspace
  bool deletingPrefix = false;     // that Backspace reached into the prefix
  bool quickRepliesLoaded = false;
};

// Sound: the three switches of the sound settings, the delayed second sound
// and the settings dialog's pending toggles.
struct SoundState {
  bool musicOn = true;
  bool effectsOn = true;
  bool voiceOn = true;  // also cleared for good when the sound device fails
  bool outputOpen = false;
  std::string delayedSoundPath;  // played by TimerMusic's one tick
  // VosSet: toggles switched an odd number of times since it was last closed.
  std::array<bool, 4> pendingToggle{};
  bool tableColourFlag = false;  // the second table background
  bool settingsLoaded = false;
};

// Settlement and the round record.
struct ResultsState {
  std::array<double, 3> runningTotals{};
  int roundCount = 0;                 // rounds settled since the client started
  std::int32_t settlementValue = 0;   // bytes 8..11 of the last settlement, kept
};

struct ViewState {
  double layoutScale = 1.0;  // 0.78125 on screens below 1024 x 768
  double layoutScaleY = 1.0;
  // Which picture each card, fan and button shows on this screen; built at
  // load for the layout scale, so every handler can picture cards.
  PictureTables pictures;
};

}  // namespace velmora::client
