// Auto-play (托管): the computer takes the local player's turns. While it is
// on, a timer looks at the table; a decision the table puts to the player is
// answered after a short, human-looking pause by the bots' policy, through
// the same handlers the player's clicks reach. The player takes the turns
// back with the toggle (btnAutoPlay, the T key) or with any click on the hand
// or the play buttons.
#pragma once

#include <string_view>

namespace velmora::client {

class TableClient;
struct ControlRef;

// Also shows the toggle's picture for the new state.
void SwitchAutoPlay(TableClient& client, bool on);
void ToggleAutoPlay(TableClient& client);

// TimerAutoPlay: answers the open decision once its pause has passed.
void AutoPlayTick(TableClient& client);

// A click (or press) of the player: on the hand or on a button that answers
// a turn it switches auto-play off. A right click plays the raised cards, so
// on the hand or the table surface it does too.
void NotePlayerClick(TableClient& client, const ControlRef& control);
void NotePlayerRightClick(TableClient& client, const ControlRef& control);

}  // namespace velmora::client
