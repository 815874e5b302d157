#include "bots/calls.h"

#include "bots/policy.h"

namespace velmora::bots {

int ChooseBid(std::span<const cards::CardValue> hand, int highestBid) {
  const int strength = HandStrength(hand);
  // WantsLandlord's threshold buys the lowest bid; stronger hands bid higher.
  const int worth = strength >= 16 ? 30 : strength >= 13 ? 20 : strength >= 10 ? 10 : 0;
  return worth > highestBid ? worth : 0;
}

bool GrabsBlind(int roll) {
  // One choice in eight: often enough that blind rounds happen at a bot table.
  return roll >= 0 && roll < 12;
}

bool MakesDoublingCall(std::span<const cards::CardValue> seenHand, int callsMade) {
  if (seenHand.empty()) return false;
  // Doubling needs a hand clearly above the one worth calling the landlord;
  // doubling again one stronger still.
  const int needed = callsMade == 0 ? 14 : 18;
  return HandStrength(seenHand) >= needed;
}

}  // namespace velmora::bots
