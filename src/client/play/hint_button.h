// The hint button: raises, press by press, the next set of cards that beats
// the play on the table; with nothing to play it passes for the player.
#pragma once

namespace velmora::client {

class TableClient;

void ShowNextHint(TableClient& client);

}  // namespace velmora::client
