// The card counter: how many cards of each rank are still out of sight of
// the local player (neither in the own hand nor played), wild cards counted
// as their printed rank. Fed by the deal and the play relay; shown on a small
// panel the player switches on and off (btnCounter, the J key).
#pragma once

#include <array>

#include "wire/packet.h"

namespace velmora::client {

class TableClient;

// Ranks 3..17 (2 is 15, the jokers 16 and 17); other entries stay 0.
using RankTally = std::array<int, 18>;

// A new deal: nothing has been played yet.
void StartCountingRound(TableClient& client);
// The cards of a play relay (command 6), already checked to be at most 20.
void NoteRelayedPlay(TableClient& client, const wire::Packet& packet);

RankTally CardsOutOfSight(TableClient& client);

void ToggleCounterPanel(TableClient& client);
// Writes the tally into the panel's labels while the panel is shown.
void RefreshCounterPanel(TableClient& client);

}  // namespace velmora::client
