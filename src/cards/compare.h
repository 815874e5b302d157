// CanBeat: whether one play beats another.
#pragma once

#include <span>

#include "cards/card.h"
#include "cards/combo.h"

namespace velmora::cards {

// Exchange sort into descending order, in place.
void SortRanksDescending(std::span<RankValue> ranks);

// True when the play of type myType with ranks `mine` beats the play of type
// lastType with ranks `last`. Ranks may be in any order; they are sorted on a
// private copy, so the caller's order survives. A caller that needs a play
// which had to beat the table in descending rank order (the table client's
// own play is laid out and sent that way) sorts it with SortRanksDescending.
// Same type: equal card counts and a strictly higher key rank (the triple of
// a triple-with-attachment, the four of a four-with-two, else the highest
// rank). Different types: only a bomb or the rocket beats, and only a higher
// code. Plays of more than 20 cards or none, and codes above 12, never beat
// and are never beaten.
bool CanBeat(std::span<const RankValue> mine, ComboType myType, std::span<const RankValue> last,
             ComboType lastType);

// CanBeat for a Reading against the table's LastPlay; also true on a free
// lead (LastPlay type None), where any legal play may be led.
bool MayPlayOver(const Reading& mine, const LastPlay& last);

// The LastPlay a Reading leaves on the table.
LastPlay LastPlayOf(const Reading& reading);

}  // namespace velmora::cards
