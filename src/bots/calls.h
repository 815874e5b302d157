// A bot's answers in the calling phases beyond call-landlord: the score bid,
// the blind grab and the doubling calls. Each answer that looks at the cards
// follows the same hand strength as WantsLandlord, so the bots keep one idea
// of a good hand.
#pragma once

#include <span>

#include "cards/card.h"

namespace velmora::bots {

// The bid 10, 20 or 30 the hand is worth, or 0 (pass) when that is not above
// `highestBid`, the highest bid made so far (0 when none).
int ChooseBid(std::span<const cards::CardValue> hand, int highestBid);

// Whether to grab the landlord role without looking. The bot has not seen its
// cards, so the choice rests on `roll`, drawn uniformly from 0..99, alone.
bool GrabsBlind(int roll);

// Whether to make the doubling call offered. `callsMade` is how many the bot
// made before in this round (0: the offer is dao or la; 1: wo or lei), and
// `seenHand` its cards, empty when it has not looked at them (a blind landlord,
// a farmer of a blind-grab round that never looked): such a bot calls nothing.
bool MakesDoublingCall(std::span<const cards::CardValue> seenHand, int callsMade);

}  // namespace velmora::bots
