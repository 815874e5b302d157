// Auto-play's state: whether it plays for the local player, and the turn it
// is about to answer with the moment it will do so.
#pragma once

#include <cstdint>

namespace velmora::client {

// The kinds of decision the table can put to the local player.
enum class OpenTurn : std::uint8_t { None, Start, CallLandlord, Bid, CallOption, Play };

struct AutoPlayState {
  bool on = false;
  OpenTurn pending = OpenTurn::None;
  std::int64_t dueAtMs = 0;  // the pending turn is answered once the clock reaches this
};

}  // namespace velmora::client
