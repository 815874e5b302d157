/*
 * Builds each picture-id table once for a layout scale. Card faces and row buttons come from the
 * large or the small set. Every other table is a consecutive run of ids starting at its base id.
 */
#include "client/view/picture_tables.h"

#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

template <std::size_t N>
void FillConsecutive(std::array<int, N>& table, int first) {
  for (std::size_t i = 0; i < N; ++i) table[i] = first + static_cast<int>(i);
}

void FillLargeCards(std::array<int, 64>& cards) {
  for (int i = 3; i <= 18; ++i) cards[i] = i;  // diamonds, both jokers, the back
  // For the other three suits, the large picture id is the table index itself. For example, suit
  // 2, rank 7 is index and picture 39.
  for (int suit = 1; suit < 4; ++suit)
    for (int rank = 3; rank <= 15; ++rank) cards[16 * suit + rank] = 16 * suit + rank;
}

// The small set runs ace, two, three .. king within each suit.
void FillSmallCards(std::array<int, 64>& cards) {
  for (int suit = 0; suit < 4; ++suit)
    for (int rank = 3; rank <= 15; ++rank)
      cards[16 * suit + rank] = 300 + 13 * suit + (rank <= 13 ? rank : rank - 13);
  cards[16] = pictures::kSmallJoker;
  cards[17] = pictures::kBigJokerSmall;
  cards[18] = pictures::kCardBack;
}

}  // namespace

PictureTables BuildPictureTables(double layoutScale) {
  PictureTables t;
  const bool large = layoutScale >= 1.0;
  if (large) FillLargeCards(t.cardPictures); else FillSmallCards(t.cardPictures);

  for (int i = 0; i < 20; ++i) {
    t.backFans[i] = pictures::kBackFansA + i;
    t.backFans[20 + i] = pictures::kBackFansB + i;
  }
  // The send button keeps its large pictures on small screens.
  for (int i = 0; i < 20; ++i)
    t.buttonPictures[i] = (large || i < 2) ? pictures::kLargeButtons + i : 281 + i;

  FillConsecutive(t.dialogButtonPictures, pictures::kDialogButtons);
  FillConsecutive(t.playButtonPictures, pictures::kPlayButtons);
  FillConsecutive(t.bidButtonPictures, pictures::kBidButtons);
  FillConsecutive(t.bubblePictures, pictures::kBubbles);
  FillConsecutive(t.avatarPictures, pictures::kAvatars);
  FillConsecutive(t.readyMarkPictures, pictures::kReadyMarks);
  FillConsecutive(t.callPictures, pictures::kCallPictures);
  return t;
}

}  // namespace velmora::client
