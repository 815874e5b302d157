// The local player's own play: the button row, the right-click shortcut,
// submitting a play, passing, and what the clock does at a time-out.
#pragma once

#include "cards/combo.h"

namespace velmora::client {

class TableClient;

// Operation(0..5): play, hint, pass, nothing, previous plays, clear.
void PressOperation(TableClient& client, int index);
// A right click on the hand or the table surface.
void RightClickPlay(TableClient& client);
void SubmitPlay(TableClient& client);
// Sends the raised cards as `reading` once it beats the table (the chooser's
// choice, or the only reading); otherwise shows the illegal-play notice.
void PlayReading(TableClient& client, const cards::Reading& reading);
// The turn clock ran out on the local play turn.
void TimeoutPlayOrPass(TableClient& client);

// Operation(0..2) get their resting pictures back and are disabled.
void RestTurnButtons(TableClient& client);
// Sends the pass (command 7, sub-command 1).
void SendPass(TableClient& client);

void ShowIllegalPlayNotice(TableClient& client);
void HideIllegalPlayNotice(TableClient& client);

}  // namespace velmora::client
