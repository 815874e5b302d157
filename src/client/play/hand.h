// The local hand as the player handles it: raising and lowering cards,
// collecting the raised ones, and closing the gaps a play leaves.
#pragma once

#include <array>

#include "client/round/table_state.h"

namespace velmora::client {

class TableClient;

// The raised cards, natural cards first then wild cards, each in slot order.
struct RaisedCards {
  std::array<CardValue, kMaxHand> values{};
  std::array<std::int16_t, kMaxHand> images{};
  int count = 0;
  int wildCount = 0;
};

bool IsRaised(TableClient& client, int slot);
void RaiseSlot(TableClient& client, int slot);
void LowerAllCards(TableClient& client);
RaisedCards CollectRaised(TableClient& client);

// A left click on cardImage0(image): raises or lowers that card.
void ToggleSelection(TableClient& client, int image);
// Drops every raised card from the hand and lays the rest out again.
void RemovePlayedCards(TableClient& client);

}  // namespace velmora::client
