// A bot's answers in the calling phases beyond call-landlord: the score bid,
// and (later) the blind grab and the doubling calls. Each answer follows the
// same hand strength as WantsLandlord, so the bots keep one idea of a good hand.
#pragma once

#include <span>

#include "cards/card.h"

namespace velmora::bots {

// The bid 10, 20 or 30 the hand is worth, or 0 (pass) when that is not above
// `highestBid`, the highest bid made so far (0 when none).
int ChooseBid(std::span<const cards::CardValue> hand, int highestBid);

}  // namespace velmora::bots
