// The baseline policy: the smallest legal answer (bombs last), and the
// smallest single on a lead. It beats a fellow farmer as readily as an
// opponent.
#pragma once

#include "bots/policy.h"

namespace velmora::arena {

bots::PlayChoice GreedyPlay(const bots::PlayView& view);

}  // namespace velmora::arena
