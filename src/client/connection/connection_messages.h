// The connection-level server messages: departures, the login result, a
// player leaving, the end of the game, ready marks and the reconnect result.
#pragma once

#include "wire/packet.h"

namespace velmora::client {

class TableClient;

void HandleDeparture(TableClient& client, const wire::Packet& packet);        // 16
void HandleLoginResult(TableClient& client, const wire::Packet& packet);      // 18
void HandlePlayerLeft(TableClient& client, const wire::Packet& packet);       // 21
void HandleGameEnd(TableClient& client, const wire::Packet& packet);          // 22
void HandleReady(TableClient& client, const wire::Packet& packet);            // 23
void HandleReconnectStatus(TableClient& client, const wire::Packet& packet);  // 29

}  // namespace velmora::client
