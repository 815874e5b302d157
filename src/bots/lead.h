// Choosing a lead and an answer among the legal moves.
#pragma once

#include <span>

#include "bots/situation.h"

namespace velmora::bots {

// The lead that leaves the easiest hand behind, low cards first, bombs and
// control cards kept, a fellow farmer about to go out fed a low card.
const cards::Move* ChooseLead(const Situation& s, std::span<const cards::Move> moves);

// The cheapest answer worth its cost, or nullptr for a pass.
const cards::Move* ChooseAnswer(const Situation& s, std::span<const cards::Move> moves);

}  // namespace velmora::bots
