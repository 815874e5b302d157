/*
 * Drives the local hand's card images. Each CardSlot of slots[0] names a cardImage0 control
 * through imageIndex, and a card counts as raised only by where its image sits: above
 * round.handTop. Raising lifts an image by a fifth of its height and lowering puts it back at
 * handTop, so selection state lives entirely in the scene geometry. CollectRaised reads that
 * geometry back into a selection, and RemovePlayedCards deletes the slots found raised and spaces
 * the rest out again.
 */
#include "client/play/hand.h"

#include "cards/card.h"
#include "client/app/table_client.h"
#include "client/app/watching.h"
#include "client/sound/sound_player.h"

namespace velmora::client {
namespace {

// Returns null for a slot outside the hand or an image index outside 0..kMaxHand-1, so callers may
// pass any slot.
Control* imageOf(TableClient& client, int slot) {
  const PlayerSlot& own = client.round().slots[0];
  if (slot < 0 || slot >= own.cardCount) return nullptr;
  const int image = own.cards[slot].imageIndex;
  if (image < 0 || image >= kMaxHand) return nullptr;
  return &client.scene().main("cardImage0", image);
}

// Reverse lookup by linear search; it returns -1 when no card left in the hand uses that image.
int slotOfImage(TableClient& client, int image) {
  const PlayerSlot& own = client.round().slots[0];
  for (int k = 0; k < own.cardCount; ++k)
    if (own.cards[k].imageIndex == image) return k;
  return -1;
}

}  // namespace

bool IsRaised(TableClient& client, int slot) {
  const Control* image = imageOf(client, slot);
  // Slots without an image count as not raised.
  return image != nullptr && image->top < client.round().handTop;
}

void RaiseSlot(TableClient& client, int slot) {
  // The top is assigned, not decreased, so raising twice is harmless. For example, height 100 and
  // handTop 500 give a top of 480.
  if (Control* image = imageOf(client, slot)) image->top = client.round().handTop - image->height / 5;
}

void LowerAllCards(TableClient& client) {
  for (int k = 0; k < client.round().slots[0].cardCount; ++k)
    if (Control* image = imageOf(client, k)) image->top = client.round().handTop;
}

RaisedCards CollectRaised(TableClient& client) {
  RaisedCards raised;
  const PlayerSlot& own = client.round().slots[0];
  // The first pass takes natural cards and the second wild cards, so wild cards always fill the
  // last wildCount entries; mapToPositions depends on this.
  for (bool wildPass : {false, true}) {
    for (int k = 0; k < own.cardCount; ++k) {
      if (!IsRaised(client, k) || cards::IsWild(own.cards[k].value) != wildPass) continue;
      // Each slot passes the filter in exactly one of the two passes, so count never exceeds
      // cardCount.
      raised.values[raised.count] = own.cards[k].value;
      raised.images[raised.count] = own.cards[k].imageIndex;
      ++raised.count;
      if (wildPass) ++raised.wildCount;
    }
  }
  return raised;
}

void ToggleSelection(TableClient& client, int image) {
  if (IsWatching(client)) return;  // the watched hand is not the watcher's to sort out
  const int slot = slotOfImage(client, image);
  if (slot < 0) return;  // a played card or a stale image
  Control& card = *imageOf(client, slot);
  // An image at or below handTop counts as lowered, so a click raises it; each direction plays its
  // own sound.
  if (card.top >= client.round().handTop) {
    card.top = client.round().handTop - card.height / 5;
    sound::playEffect(client, "sys020.wav");
  } else {
    card.top = client.round().handTop;
    sound::playEffect(client, "sys030.wav");
  }
}

void RemovePlayedCards(TableClient& client) {
  PlayerSlot& own = client.round().slots[0];
  // After a removal i is not advanced, because the next card has just shifted into slot i; the
  // remaining cards keep their order.
  for (int i = 0; i < own.cardCount;) {
    if (!IsRaised(client, i)) {
      ++i;
      continue;
    }
    // Whole CardSlots are shifted, including imageIndex, so each image stays with its card.
    for (int k = i; k + 1 < own.cardCount; ++k) own.cards[k] = own.cards[k + 1];
    --own.cardCount;
  }
  const double s = client.view().layoutScale;
  for (int i = 0; i < own.cardCount; ++i) {
    if (Control* image = imageOf(client, i))
      image->left = own.playAreaX - (0.11 * own.cardCount + 0.39) * 90 * s + i * 0.22 * image->width;
  }
  // An emptied hand sets round.winnerView to 0, just as leadLastCard does.
  if (own.cardCount == 0) client.round().winnerView = 0;
}

}  // namespace velmora::client
