// What a replay adds to the table: the opponents' hands laid open where the
// settlement lays them, and the step counter at the top of the table.
#include <limits>

#include "client/replay/replay_driver.h"
#include "client/round/card_pictures.h"
#include "client/view/picture_ids.h"

namespace velmora::client::replay {

namespace {

// The own hand lies face down until the landlord is known; a replay shows
// its faces from the deal on, in the order the table would sort them.
void turnOwnHandUp(TableClient& client) {
  RoundState& round = client.round();
  PlayerSlot& own = round.slots[0];
  if (own.cardCount <= 0 || own.cardCount > kMaxHand) return;
  const int back = client.view().pictures.cardPictures[pictures::kCardBack];
  const Control* first = client.scene().find("MainForm", CardRowName(0), own.cards[0].imageIndex);
  if (first == nullptr || first->pictureId != back) return;
  CardRenderer cards = CardsOf(client);
  for (int k = 0; k < own.cardCount; ++k)
    cards.ShowCardPicture(0, own.cards[k].imageIndex, PictureIndexOf(own.cards[k].value));
  cards.ArrangeHand(round, 0, own.cardCount, true, 0);
}

}  // namespace

void ShowOpenHands(TableClient& client, const ReplayStep& step) {
  RoundState& round = client.round();
  if (!round.roundInProgress) return;  // the settlement lays them open itself
  turnOwnHandUp(client);
  for (int view = 1; view < kSeats; ++view) {
    PlayerSlot& slot = round.slots[view];
    if (slot.seatMask == 0) continue;
    const int seat = BitIndex(slot.seatMask);
    if (seat > 2 || !step.hands[seat]) continue;
    const std::vector<CardValue>& held = *step.hands[seat];
    const int first = client.play().opponentPlayedCount[view];
    // A table that counts the hand otherwise (a blind landlord before its
    // first play) keeps its face-down fan.
    if (slot.cardCount != static_cast<int>(held.size()) || first + slot.cardCount > kMaxHand) continue;
    for (int j = 0; j < slot.cardCount; ++j) slot.cards[first + j].value = held[j];
    CardsOf(client).ArrangeHand(round, view, slot.cardCount, true, first);
    client.scene().main("shanImage", view - 1).visible = false;
  }
}

void ShowStepCounter(TableClient& client, int step, int steps, int speed, bool playing) {
  const double s = client.view().layoutScale;
  Control& counter = client.scene().main("ReplayStep");
  counter.parent = "Pic1";
  counter.kind = ControlKind::Label;
  counter.left = 412 * s;
  counter.top = 10 * s;
  counter.width = 200 * s;
  counter.height = 26 * s;
  counter.fontSize = 13;
  counter.colour = 0xFFE08A;
  counter.background = 0x1E3A24;
  counter.caption = std::to_string(step) + " / " + std::to_string(steps) + "   ×" + std::to_string(speed) +
                    (playing ? "   ▶" : "   ❚❚");
  counter.visible = true;
  // Above everything, without taking a stamp of the table's own order: the
  // table looks the same at a step however often the counter changed.
  counter.zOrder = std::numeric_limits<std::uint64_t>::max() / 2;
}

}  // namespace velmora::client::replay
