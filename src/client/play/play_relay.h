// The play relay (command 6): every play and pass at the table, the turn
// moving on, and the cards lying on the table.
#pragma once

#include "wire/packet.h"

namespace velmora::client {

class TableClient;
struct Control;

void HandlePlayRelay(TableClient& client, const wire::Packet& packet);

// Hides the cards of the play before view v's current one, keeps the current
// one as the previous, and hides v's wild frames.
void ClearShownPlay(TableClient& client, int view);
// Lays the next free wild frame over a card image of view v.
void LayWildFrame(TableClient& client, int view, const Control& image);
// The playing phase's share of clearing the table for a new round.
void ResetPlayTable(TableClient& client);

}  // namespace velmora::client
