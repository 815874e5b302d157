// A client launched to watch a seat plays nothing: the watched seat's turns,
// calls and offers are shown as another player's would be, and no input for
// them ever opens. These rules are ours, kept on purpose: a watcher's client
// must never answer for the player it watches.
#pragma once

#include "client/app/table_client.h"

namespace velmora::client {

inline bool IsWatching(TableClient& client) { return client.connection().launch.spectatorMode; }

}  // namespace velmora::client
