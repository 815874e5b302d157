// Hint search: every set of cards in a hand that beats the play on the table.
#pragma once

#include <span>

#include "cards/card.h"
#include "cards/combo.h"

namespace velmora::cards {

inline constexpr int kMaxHints = 31;
inline constexpr int kHintLimit = 21;  // the searches stop adding here

// Hints use the Reading record: type, the ranks given to wild cards
// (wildCount of them), and the rank of every card the hint raises
// (cardCount of them).
struct HintTable {
  std::array<Reading, kMaxHints> rows{};
  int count = 0;
};

// Fills `out` with every hint against `last` for `hand` (at most 20 cards):
// same-type hints by ascending first rank, then soft bombs, hard bombs, and
// the rocket. A free lead, a rocket on the table, or a hand of more than 20
// cards or more than four wild cards gives an empty table. `wildRank` is the
// round's wild rank. Does not allocate.
void BuildHints(const LastPlay& last, std::span<const CardValue> hand, RankValue wildRank, HintTable& out);

// Appends the hints of one type: n cards per hint, g cards per chain rank, a
// attachments (0 or 1), chain length L, first ranks from `start`, chain ranks
// at most maxRank. `counts` counts the hand; it is restored before return.
void FindHints(ComboType type, int n, int g, int a, int L, int start, int maxRank, RankCounts& counts,
               RankValue wildRank, HintTable& out);

// Chooses the hand slots a hint raises: for each position in order, the
// first free natural card of that rank, else the first free wild card.
// Writes at most hint.cardCount slot indices into `slots` and returns how many
// it wrote (fewer only when the hand cannot supply the hint).
int PickHintCards(const Reading& hint, std::span<const CardValue> hand, std::span<int> slots);

}  // namespace velmora::cards
