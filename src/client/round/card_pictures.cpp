/*
 * Sizes and places the opponents' face-down fans and computes where each of the local player's
 * cards sits when the hand is centred on the play area; sizes scale with layoutScale, and the
 * fan's back style follows the local player's coins.
 */
#include "client/round/card_pictures.h"

namespace velmora::client {
namespace {

// The fan pictures' own sizes: one card stands alone, more spread in a fan.
constexpr double kFanWidth = 200, kFanHeight = 100;
constexpr double kSingleBackWidth = 75, kSingleBackHeight = 100;
constexpr double kCardDesignWidth = 90;

}  // namespace

void ShowOpponentFan(TableClient& client, int view) {
  const int count = client.round().slots[view].cardCount;
  // The fan control array is indexed by view - 1, so only views 1 and 2 have a fan.
  CardsOf(client).ShowBackFan(view, count, client.seating().info[0].coins);
  Control& fan = client.scene().main("shanImage", view - 1);
  const double s = client.view().layoutScale;
  fan.width = (count == 1 ? kSingleBackWidth : kFanWidth) * s;
  fan.height = (count == 1 ? kSingleBackHeight : kFanHeight) * s;
  fan.stretch = true;
  client.scene().bringToFront(fan);
}

double CentredHandLeft(TableClient& client, ControlArray& ownRow, int count, int k) {
  const double s = client.view().layoutScale;
  const double cardWidth = ownRow[0].width;
  // With 17 cards at scale 1 the first card starts (17 × 0.11 + 0.39) × 90 = 203.4 pixels left of
  // playAreaX, and each later card moves 0.22 of the row's card width to the right.
  return client.round().slots[0].playAreaX - (count * 0.11 + 0.39) * kCardDesignWidth * s + k * 0.22 * cardWidth;
}

}  // namespace velmora::client
