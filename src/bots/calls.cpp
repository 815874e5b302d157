#include "bots/calls.h"

#include "bots/policy.h"

namespace velmora::bots {

int ChooseBid(std::span<const cards::CardValue> hand, int highestBid) {
  const int strength = HandStrength(hand);
  // WantsLandlord's threshold buys the lowest bid; stronger hands bid higher.
  const int worth = strength >= 16 ? 30 : strength >= 13 ? 20 : strength >= 10 ? 10 : 0;
  return worth > highestBid ? worth : 0;
}

}  // namespace velmora::bots
