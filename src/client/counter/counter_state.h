// What the card counter remembers of a round: every card the relays showed
// played, and whether its panel is shown. Auto-play reads the same record.
#pragma once

#include <array>

#include "client/round/table_state.h"

namespace velmora::client {

inline constexpr int kDeckCards = 54;

struct CounterState {
  // The cards played this round as the relays carried them (printed rank,
  // suit, wild mark and id; the stood-for rank cleared).
  std::array<CardValue, kDeckCards> played{};
  int playedCount = 0;
  bool panelShown = false;
};

}  // namespace velmora::client
