// What auto-play knows at a turn, built only from what the client itself
// shows the player: the own hand, the play on the table, the cards the relays
// showed played, each seat's card count and who is the landlord.
#pragma once

#include <array>
#include <span>

#include "bots/policy.h"
#include "client/round/table_state.h"

namespace velmora::client {

class TableClient;

// Storage the PlayView's spans point into; keep it alive while the view is used.
struct SeenCards {
  std::array<CardValue, kMaxHand> hand{};
  int handCount = 0;

  std::span<const CardValue> handSpan() const { return {hand.data(), static_cast<std::size_t>(handCount)}; }
};

SeenCards OwnHand(TableClient& client);
// The own hand once it shows its faces; no cards while it lies face down
// (before the player looked in a blind-grab round, or a blind landlord's).
SeenCards OwnHandIfFaceUp(TableClient& client);

// The bots' view of the local player's play turn.
bots::PlayView PlayViewOf(TableClient& client, const SeenCards& seen);

}  // namespace velmora::client
