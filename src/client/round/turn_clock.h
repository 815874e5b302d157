// The turn clock beside the player who must decide, and the speech bubbles
// that show an answer for a short while.
#pragma once

#include "client/connection/pump_tasks.h"

namespace velmora::client {

class TableClient;

inline constexpr std::uint32_t kClockGreen = 0x00FF00;
inline constexpr std::uint32_t kClockRed = 0xFF0000;

// Places the clock beside `view`, starts `task` (TurnCountdown or
// ReadyCountdown) and shows `seconds` in green.
void StartTurnClock(TableClient& client, int view, int seconds, PumpTask task);
void HideTurnClock(TableClient& client);

// The 15-second clock before a round; at zero the start button presses
// itself. After a settlement the clock shows wherever the last turn left it;
// when the table has just filled it stands beside the local player.
enum class ReadyClockPlace { WhereItWas, OwnSeat };
void StartReadyCountdown(TableClient& client, ReadyClockPlace place);

// One second of the turn clock; at zero the local player's time-out answer.
void TurnCountdownStep(TableClient& client);
// One second of the ready (or local bidding) clock; no sound, no answer.
void ReadyCountdownStep(TableClient& client);

// Hides the bubble of another view, makes `view` the bubble view and
// restarts the hide task; views 1 and 2 show `picture`.
void ShowBubble(TableClient& client, int view, int picture);
// Makes `view` the bubble view (hiding another view's bubble) and restarts
// the hide task, without loading a picture.
void TakeBubbleView(TableClient& client, int view);
// Every 2 s while on: hides the bubble of the bubble view and the chat word.
void BubbleHideStep(TableClient& client);

// The pass bubble of view 1 or 2.
int PassBubble(int view);

}  // namespace velmora::client
