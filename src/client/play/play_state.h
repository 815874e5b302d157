// The state of the playing phase: the local turn, the play to beat, the
// chooser's readings, the hint list, and the cards lying on the table.
#pragma once

#include <array>
#include <cstdint>

#include "cards/combo.h"
#include "cards/hints.h"
#include "client/round/table_state.h"

namespace velmora::client {

// Image indices of the cards a player has on the table (row cardImage<view>).
struct PlayedRow {
  std::array<std::int16_t, kMaxHand> images{};
  int count = 0;
};

struct PlayState {
  bool myTurnToPlay = false;
  bool playInputOpen = false;  // the play may be submitted (right click too)
  int missedTurnLimit = 0;
  int missedTurns = 0;

  cards::LastPlay lastPlay;         // the play to beat; type None = free lead
  cards::ReadingTable readings;     // the last classification of the raised cards
  cards::HintTable hints;
  int hintIndex = 0;
  bool hintsReady = false;

  std::array<PlayedRow, kSeats> shownPlay{};     // on the table now
  std::array<PlayedRow, kSeats> previousPlay{};  // the play before, hidden
  // Frames laid over played wild cards: per view the frame numbers given.
  std::array<std::array<int, 5>, kSeats> wildFrames{};
  std::array<int, kSeats> wildFrameCount{};
  std::array<int, kSeats> opponentPlayedCount{};  // views 1 and 2
  // Bombs of the round as (type, rank) pairs, read by the settlement.
  std::array<std::uint8_t, 40> bombLog{};
  int bombLogCount = 0;
  bool suppressPassBubble = false;
  bool previousPlaysAllowed = false;  // Operation(4) may show the previous plays
};

}  // namespace velmora::client
