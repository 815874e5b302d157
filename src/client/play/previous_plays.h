// Operation(4): the previous plays of every player shown for three seconds.
#pragma once

namespace velmora::client {

class TableClient;

void ShowPreviousPlays(TableClient& client);
// Timerformer's one tick: the current plays come back.
void PreviousPlaysTick(TableClient& client);

}  // namespace velmora::client
