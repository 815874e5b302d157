/*
 * Maps card values to picture indexes and drives the scene's card image rows for the own hand, the
 * two opponents' open hands and their face-down fans. CardRenderer keeps references to the scene
 * and picture tables and caches each image row on first lookup. Each card picture it sets goes
 * through a rejection check, and onRejected_ is called instead when the index has no picture.
 * ArrangeHand sorts the slot values in place in the round state, then re-pictures and places the
 * images. For opponents, it also shifts the row clear of the wild panel.
 */
#include "client/view/card_render.h"

#include <algorithm>
#include <array>
#include <utility>

namespace velmora::client {

// Examples: 2 (group 0, rank 2) is rejected; 18 (group 1) passes because group 1 is not in the
// low-rank list; 35 (group 2, rank 3) passes; 64 and above are always rejected.
bool IsRejectedPictureIndex(int pictureIndex) {
  if (pictureIndex < 0 || pictureIndex > 127) return true;
  const int group = pictureIndex / 16;
  const bool lowRank = (pictureIndex & 0x0F) < 3;
  if (lowRank && (group == 0 || group == 2 || group == 3 || group == 4 || group == 6 || group == 7))
    return true;
  return pictureIndex >= 64;
}

const char* CardRowName(int row) {
  switch (row) {
    case 0: return "cardImage0";
    case 1: return "cardImage1";
    case 2: return "cardImage2";
    default: return nullptr;
  }
}

CardRenderer::CardRenderer(Scene& scene, const PictureTables& pictures, double layoutScale,
                           std::function<void()> onRejected)
    : scene_(scene), pictures_(pictures), scale_(layoutScale), onRejected_(std::move(onRejected)) {}

Control* CardRenderer::CardImage(int row, int imageIndex) {
  if (row < 0 || row > 2 || imageIndex < 0 || imageIndex >= kMaxHand) return nullptr;
  // Each row is looked up once; later calls use the cached pointer.
  if (rows_[row] == nullptr) rows_[row] = &scene_.mainArray(CardRowName(row));
  return &(*rows_[row])[imageIndex];
}

bool CardRenderer::ShowCardPicture(int row, int imageIndex, int pictureIndex) {
  // The rejection test runs before cardPictures is indexed, so an out-of-range index never reads
  // the table. A zero entry also counts as missing.
  if (IsRejectedPictureIndex(pictureIndex) || pictures_.cardPictures[pictureIndex] == 0) {
    if (onRejected_) onRejected_();
    return false;
  }
  // A valid picture with a row or image index out of range returns true without changing anything.
  if (Control* image = CardImage(row, imageIndex)) image->pictureId = pictures_.cardPictures[pictureIndex];
  return true;
}

bool CardRenderer::ShowCardPictureIn(Control& image, int pictureIndex) {
  if (IsRejectedPictureIndex(pictureIndex) || pictures_.cardPictures[pictureIndex] == 0) {
    if (onRejected_) onRejected_();
    return false;
  }
  image.pictureId = pictures_.cardPictures[pictureIndex];
  return true;
}

void CardRenderer::ArrangeHand(RoundState& round, int view, int count, bool wildFirst, int start) {
  // Bad arguments return before any value or image is touched. end is clamped to kMaxHand, so a
  // count that runs past the hand only shortens the range.
  if (view < 0 || view >= kSeats || count <= 0 || start < 0 || start >= kMaxHand) return;
  const int end = std::min(start + count, kMaxHand);
  PlayerSlot& slot = round.slots[view];
  auto& cards = slot.cards;

  // 1. Remember the values; the own hand is hidden while it is re-pictured.
  std::array<CardValue, kMaxHand> before{};
  for (int k = start; k < end; ++k) {
    before[k] = cards[k].value;
    if (view == 0)
      if (Control* image = CardImage(0, cards[k].imageIndex)) image->visible = false;
  }

  // 2. Exchange sort, descending. A raised card keeps its height: when two
  //    swapped own-hand images stand at different heights, their tops swap too.
  const std::uint32_t mask = wildFirst ? 0x00FFFFFFu : 0x0000FFFFu;
  auto key = [&](int k) { return static_cast<std::uint32_t>(cards[k].value) & mask; };
  for (int k = start; k < end - 1; ++k) {
    for (int j = k + 1; j < end; ++j) {
      if (key(k) >= key(j)) continue;
      // Only the values move; each slot keeps its imageIndex, so the images stay where they are
      // and step 3 gives them new pictures.
      std::swap(cards[k].value, cards[j].value);
      if (view != 0) continue;
      Control* a = CardImage(0, cards[k].imageIndex);
      Control* b = CardImage(0, cards[j].imageIndex);
      // The tops are exchanged so that a raised card's height follows its value to its new slot.
      if (a && b && a->top != b->top) std::swap(a->top, b->top);
    }
  }

  if (view == 0) {
    // 3. Only the slots whose card changed load a picture.
    for (int k = start; k < end; ++k) {
      // The comparison uses the values saved in step 1.
      if (cards[k].value != before[k])
        ShowCardPicture(0, cards[k].imageIndex, PictureIndexOf(cards[k].value));
      if (Control* image = CardImage(0, cards[k].imageIndex)) {
        // Images are raised in slot order, so each later slot is drawn over the earlier ones.
        scene_.bringToFront(*image);
        image->visible = true;
      }
    }
    // A hand of 15 or more reaches the location markers, which are raised back above it.
    if (count >= 15) {
      scene_.bringToFront(scene_.main("imgLocation"));
      scene_.bringToFront(scene_.main("Location"));
    }
  } else {
    // 4. The open hand overlaps by 78 % of a card and shifts left with its
    //    size, so it stays roughly centred on playAreaX.
    for (int k = start; k < end; ++k) {
      ShowCardPicture(view, cards[k].imageIndex, PictureIndexOf(cards[k].value));
      Control* image = CardImage(view, cards[k].imageIndex);
      if (image == nullptr) continue;
      image->visible = false;
      image->top = slot.openHandY - 1.5 * image->height;
      // Example with count 10 and scale 1: the first card starts (1.1 + 0.39)·80 = 119.2 left of
      // playAreaX, and each next card moves 0.22 of an image width to the right.
      image->left = slot.playAreaX - (count * 0.11 + 0.39) * 80 * scale_ + 0.22 * image->width * (k - start);
      scene_.bringToFront(*image);
      image->visible = true;
    }
    KeepClearOfWildPanel(slot, view, start, end);
  }
  // 5.
  scene_.bringToFront(scene_.main("imgword1"));
  scene_.bringToFront(scene_.main("imgword2"));
}

// The right opponent's open hand reaches, at its full 20 cards, over the
// wild-card panel at the table's right edge: the row moves left just enough
// to leave the panel in sight.
void CardRenderer::KeepClearOfWildPanel(const PlayerSlot& slot, int view, int start, int end) {
  constexpr double kPanelGap = 4;
  const Control* panel = scene_.find("MainForm", "imgWildPanel");
  // With no panel, or a panel of zero width, the row stays where it is.
  if (panel == nullptr || panel->width <= 0) return;
  const double limit = panel->left - kPanelGap * scale_;
  double right = limit;
  for (int k = start; k < end; ++k) {
    const Control* image = CardImage(view, slot.cards[k].imageIndex);
    if (image == nullptr) continue;
    // Only images whose vertical span overlaps the panel can push the row.
    const bool besidePanel = image->top < panel->top + panel->height && image->top + image->height > panel->top;
    if (besidePanel && image->left + image->width > right) right = image->left + image->width;
  }
  if (right <= limit) return;
  // The whole row moves by the same amount. Example: panel left 700 at scale 1 gives limit 696; if
  // the rightmost overlapping edge is at 720, every image moves 24 to the left.
  for (int k = start; k < end; ++k)
    if (Control* image = CardImage(view, slot.cards[k].imageIndex)) image->left -= right - limit;
}

void CardRenderer::ShowBackFan(int view, int cardCount, double localCoins) {
  // Only views 1 and 2 have a fan, found at shanImage index view − 1.
  if (view != 1 && view != 2) return;
  Control& fan = scene_.main("shanImage", view - 1);
  if (cardCount <= 0 || cardCount > kMaxHand) {
    fan.visible = false;
    return;
  }
  // Example: 5 cards and 12000 coins select backFans[20 + 4] = backFans[24]; with fewer coins it
  // is backFans[4].
  fan.pictureId = pictures_.backFans[BackStyle(localCoins) + cardCount - 1];
  fan.visible = true;
}

}  // namespace velmora::client
