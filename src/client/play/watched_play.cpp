// Relay fields read, as for any play (play_relay.cpp): card j at 20+4j..23+4j
// as SuitBit and stood-for rank, RankValue, wild mark, CardId.
#include "client/play/watched_play.h"

#include "client/app/table_client.h"
#include "client/play/play_relay.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"

namespace velmora::client {
namespace {

constexpr int kBackRank = 18;
constexpr double kPlayedCardDesignWidth = 90;

// A CardValue holds its rank in bits 8..15 and its CardId in bits 24..31; rank kBackRank marks a
// face-down card.
bool isBack(CardValue value) { return ((static_cast<std::uint32_t>(value) >> 8) & 0xFFu) == kBackRank; }
int idOf(CardValue value) { return static_cast<int>((static_cast<std::uint32_t>(value) >> 24) & 0xFFu); }

// The hand slot a played card leaves from.
int slotFor(const PlayerSlot& hand, int cardId) {
  // Prefers the face-up card with the relayed id, then the last face-down slot, then the last
  // slot. E.g. a hand of three face-down cards and an id not in it gives slot 2.
  int lastBack = -1;
  for (int k = 0; k < hand.cardCount; ++k) {
    if (!isBack(hand.cards[k].value) && idOf(hand.cards[k].value) == cardId) return k;
    if (isBack(hand.cards[k].value)) lastBack = k;
  }
  return lastBack >= 0 ? lastBack : hand.cardCount - 1;
}

int takeFromHand(PlayerSlot& hand, int slot) {
  const int image = hand.cards[slot].imageIndex;
  // Later cards shift down one place, so the slot indices of the cards after it change.
  for (int k = slot; k + 1 < hand.cardCount; ++k) hand.cards[k] = hand.cards[k + 1];
  --hand.cardCount;
  return image;
}

// The rest of the hand closes up, centred and level.
void closeHandGaps(TableClient& client) {
  PlayerSlot& hand = client.round().slots[0];
  const double s = client.view().layoutScale;
  for (int k = 0; k < hand.cardCount; ++k) {
    const int image = hand.cards[k].imageIndex;
    if (image < 0 || image >= kMaxHand) continue;
    Control& card = client.scene().main("cardImage0", image);
    // Uses the same centring as the played row, with the remaining count. E.g. 10 cards at s = 1
    // put the first card at playAreaX − (1.1 + 0.39)·90 = playAreaX − 134.1.
    card.left = hand.playAreaX - (0.11 * hand.cardCount + 0.39) * kPlayedCardDesignWidth * s + k * 0.22 * card.width;
    card.top = client.round().handTop;  // the landlord's bottom cards came in raised
  }
}

}  // namespace

void ShowWatchedPlay(TableClient& client, const wire::Packet& relay, int count) {
  Scene& scene = client.scene();
  PlayState& play = client.play();
  PlayerSlot& hand = client.round().slots[0];
  // Checked before any card leaves the hand.
  if (count > hand.cardCount) RejectPacket(relay, "more cards played than the watched player holds");
  ClearShownPlay(client, 0);
  const Control& playedSize = scene.main("cardImage1", 0);
  const double s = client.view().layoutScale;
  CardRenderer cards = CardsOf(client);
  PlayedRow& shown = play.shownPlay[0];
  for (int j = 0; j < count; ++j) {
    const std::uint8_t b0 = relay[20 + 4 * j];
    const std::uint8_t rank = relay[21 + 4 * j];
    const bool wild = (relay[22 + 4 * j] & 0x0F) == 1;
    // Cards leave the hand one at a time, so each search runs on the hand already shortened by the
    // cards before it.
    const int image = takeFromHand(hand, slotFor(hand, relay[23 + 4 * j]));
    if (image < 0 || image >= kMaxHand) RejectPacket(relay, "card slot without an image");
    play.lastPlay.ranks[j] = wild ? static_cast<cards::RankValue>(b0 >> 4) : rank;
    cards.ShowCardPicture(0, image, rank + 16 * BitIndex(b0 & 0x0Fu));
    Control& card = scene.main("cardImage0", image);
    // Played cards take the size of an opponent's played card (cardImage1 slot 0).
    card.width = playedSize.width;
    card.height = playedSize.height;
    card.top = hand.playAreaY;
    card.left = hand.playAreaX - (0.11 * count + 0.39) * kPlayedCardDesignWidth * s + j * 0.22 * card.width;
    card.visible = true;
    scene.bringToFront(card);
    shown.images[j] = static_cast<std::int16_t>(image);
    if (wild) LayWildFrame(client, 0, card);
  }
  shown.count = count;
  closeHandGaps(client);
  if (hand.cardCount == 0) client.round().winnerView = 0;
}

}  // namespace velmora::client
