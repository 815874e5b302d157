// The watched seat's play as a watcher sees it: the server relays it like
// any other, but the cards leave the watched hand here rather than by a
// click, and they lie face up on the bottom play area.
#pragma once

#include "wire/packet.h"

namespace velmora::client {

class TableClient;

// Moves the relay's `count` cards from the watched hand onto view 0's play
// area. The watched hand holds backs, plus the bottom cards face up when the
// watched seat took them: a played bottom card leaves by its id, every other
// card takes the place of a back.
void ShowWatchedPlay(TableClient& client, const wire::Packet& relay, int count);

}  // namespace velmora::client
