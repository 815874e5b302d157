// A short endgame search: can the bot play out its hand so that no opponent
// ever gets the lead back? Only the bot's own moves are searched; a move
// counts as safe when no set of the unseen cards beats it. Bounded by a work
// budget (positions searched plus safety checks) and by a deadline: a
// position with wild cards can take tens of microseconds to generate, so the
// count alone does not bound the time.
#pragma once

#include "bots/deadline.h"
#include "bots/situation.h"

namespace velmora::bots {

inline constexpr int kEndgameWork = 3000;

// True when `hand` (counts) can be played out: every move safe but the last.
// `depth` is how many safe moves may precede the last one.
// Gives up (false) once the budget is spent or the deadline has passed.
bool WinsOut(const Situation& s, const cards::RankCounts& hand, int depth, int& budget, const Deadline& deadline);

}  // namespace velmora::bots
