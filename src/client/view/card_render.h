// Cards as pictures: which picture a card value shows, the sorting and
// re-picturing of a hand, an opponent's open hand, and the fan of face-down
// cards that stands for an opponent's hidden hand.
#pragma once

#include <cstdint>
#include <functional>

#include "client/round/table_state.h"
#include "client/view/picture_tables.h"
#include "client/view/scene.h"

namespace velmora::client {

// 16 x suit index + rank: the suit bit is the low four bits of byte 0, the
// rank byte 1. Jokers carry suit index 0 (16, 17); 18 is the card back.
constexpr int PictureIndexOf(CardValue value) {
  const unsigned suitBit = static_cast<unsigned>(value) & 0x0Fu;
  const int rank = static_cast<int>((static_cast<unsigned>(value) >> 8) & 0xFFu);
  return 16 * BitIndex(suitBit) + rank;
}

// An index whose picture does not exist. Indices 64..127 pass the classic
// test but have no picture either, so they are refused the same way.
bool IsRejectedPictureIndex(int pictureIndex);

// 20 when the local player holds at least 10000 coins, else 0.
constexpr int BackStyle(double localCoins) { return localCoins >= 10000 ? 20 : 0; }

// The image rows: cardImage0 (own hand), cardImage1 / cardImage2 (the cards
// shown for views 1 and 2).
const char* CardRowName(int row);

class CardRenderer {
 public:
  // onRejected runs for a picture index without a picture (the table is
  // minimised and the lobby restored by the caller).
  CardRenderer(Scene& scene, const PictureTables& pictures, double layoutScale,
               std::function<void()> onRejected);

  // Gives image imageIndex of row 0, 1 or 2 the card picture. Returns false
  // (and reports the rejection) for an index without a picture.
  bool ShowCardPicture(int row, int imageIndex, int pictureIndex);
  // The same for any image that shows a card (bottom cards, wild cards).
  bool ShowCardPictureIn(Control& image, int pictureIndex);

  // Sorts `count` card slots of `view` from `start` on in descending order
  // (wildFirst: wild cards first) and refreshes their images. For views 1
  // and 2 the cards are laid open from slot `start` (the cards already
  // played by that player) centred on the seat's playAreaX.
  void ArrangeHand(RoundState& round, int view, int count, bool wildFirst, int start);

  // The fan picture of n face-down cards in shanImage(view - 1); n = 0 hides it.
  void ShowBackFan(int view, int cardCount, double localCoins);

 private:
  Control* CardImage(int row, int imageIndex);
  void KeepClearOfWildPanel(const PlayerSlot& slot, int view, int start, int end);

  Scene& scene_;
  ControlArray* rows_[3] = {};  // the image rows, found at their first use
  const PictureTables& pictures_;
  double scale_;
  std::function<void()> onRejected_;
};

}  // namespace velmora::client
