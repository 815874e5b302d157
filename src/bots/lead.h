// Choosing a lead: the combination that sheds the most low cards.
#pragma once

#include "bots/policy.h"

namespace velmora::bots {

// A lead for view.hand; may return a pass when the hand offers nothing, in
// which case the caller falls back to SmallestSingle.
PlayChoice ChooseLead(const PlayView& view);

}  // namespace velmora::bots
