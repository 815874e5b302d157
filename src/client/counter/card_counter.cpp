// The relay carries each played card in four bytes: byte 0 the suit bit and
// stood-for rank, byte 1 the printed rank, byte 2 the wild mark, byte 3 the
// CardId. The counter keeps the card as dealt (stood-for rank cleared).
#include "client/counter/card_counter.h"

#include <string>

#include "cards/card.h"
#include "client/app/table_client.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

// With ranks numbered 3..17 as RankTally documents them, the panel has kColumns = 17 - 3 + 1 = 15
// columns, and column i shows rank kFirstRank + i.
constexpr int kFirstRank = cards::kRankThree, kLastRank = cards::kBigJoker;
constexpr int kColumns = kLastRank - kFirstRank + 1;
// A rank with cards still out of sight shows its count in kCountColour; a rank at zero shows in
// kGoneColour.
constexpr std::uint32_t kCountColour = 0xFFE08A, kGoneColour = 0x8A8A8A;

// Each joker has one copy and every other rank four, so thirteen ranks of four plus two jokers
// give 54, which matches kDeckCards.
int deckCount(int rank) { return rank >= cards::kSmallJoker ? 1 : 4; }

// Cards outside the counted ranks are dropped from both the relay intake and the tally, so they
// take no played slot and reduce no count.
bool countable(CardValue card) {
  const int rank = cards::RankOf(card);
  return rank >= kFirstRank && rank <= kLastRank;
}

// The two jokers get one-character captions; every other rank uses the card library's name.
std::string columnName(int rank) {
  if (rank == cards::kSmallJoker) return "小";
  if (rank == cards::kBigJoker) return "大";
  return std::string(cards::RankName(rank));
}

}  // namespace

// Only the played list is reset, because the own hand is read live from the round; the refresh
// puts a shown panel back to full counts.
void StartCountingRound(TableClient& client) {
  client.counter().playedCount = 0;
  RefreshCounterPanel(client);
}

void NoteRelayedPlay(TableClient& client, const wire::Packet& packet) {
  CounterState& counter = client.counter();
  // Byte 17 is the card count of the relay. The loop also stops at kMaxHand and once played holds
  // all 54 cards, so an oversized or repeated relay drops its extra cards instead of writing past
  // the array.
  const int n = packet[17];
  for (int j = 0; j < n && j < kMaxHand && counter.playedCount < kDeckCards; ++j) {
    // Card j occupies bytes 20+4j to 23+4j; for example, the third card (j = 2) starts at byte 28.
    const std::size_t at = 20 + 4 * static_cast<std::size_t>(j);
    // The four bytes are joined little-endian, so byte 0 (suit bit and stood-for rank) becomes the
    // lowest byte of the CardValue.
    const auto bits = static_cast<std::uint32_t>(packet[at]) | static_cast<std::uint32_t>(packet[at + 1]) << 8 |
                      static_cast<std::uint32_t>(packet[at + 2]) << 16 | static_cast<std::uint32_t>(packet[at + 3]) << 24;
    const CardValue card = cards::WithoutStoodFor(static_cast<CardValue>(bits));
    // A card that fails countable is skipped without using a slot, so playedCount counts only
    // stored cards.
    if (countable(card)) counter.played[counter.playedCount++] = card;
  }
  RefreshCounterPanel(client);
}

// The tally starts from the full deck for each rank and takes away the own hand and then every
// played card. For example, two sevens in hand and one seven played leave 4 - 2 - 1 = 1 seven out
// of sight.
RankTally CardsOutOfSight(TableClient& client) {
  RankTally out{};
  for (int rank = kFirstRank; rank <= kLastRank; ++rank) out[rank] = deckCount(rank);
  auto takeAway = [&out](CardValue card) {
    // The > 0 guard keeps a count from going negative when more copies of a rank are seen than the
    // deck holds.
    if (countable(card) && out[cards::RankOf(card)] > 0) --out[cards::RankOf(card)];
  };
  const PlayerSlot& own = client.round().slots[0];
  // Between rounds the hand may still hold old cards, so it is subtracted only while a round runs.
  if (client.round().roundInProgress)
    for (int k = 0; k < own.cardCount && k < kMaxHand; ++k) takeAway(own.cards[k].value);
  const CounterState& counter = client.counter();
  for (int i = 0; i < counter.playedCount; ++i) takeAway(counter.played[i]);
  return out;
}

// The flag is flipped first, and then the button picture, the panel and the 15 pairs of rank/count
// labels follow it. The panel is brought to front before its labels so the labels end up above it.
void ToggleCounterPanel(TableClient& client) {
  CounterState& counter = client.counter();
  counter.panelShown = !counter.panelShown;
  Scene& scene = client.scene();
  Control& button = scene.main("btnCounter");
  button.pictureId = counter.panelShown ? pictures::kCounterButtonOn : pictures::kCounterButton;
  Control& panel = scene.main("imgCounter");
  panel.visible = counter.panelShown;
  scene.bringToFront(panel);
  for (int i = 0; i < kColumns; ++i) {
    Control& rank = scene.main("lblCounterRank", i);
    Control& count = scene.main("lblCounterCount", i);
    rank.caption = columnName(kFirstRank + i);
    rank.visible = count.visible = counter.panelShown;
    scene.bringToFront(rank);
    scene.bringToFront(count);
  }
  // When the panel has just been hidden this returns at once; when it has just been shown it fills
  // in the current counts.
  RefreshCounterPanel(client);
}

void RefreshCounterPanel(TableClient& client) {
  // While the panel is hidden the labels keep stale numbers; the toggle refreshes them on showing.
  if (!client.counter().panelShown) return;
  const RankTally out = CardsOutOfSight(client);
  for (int i = 0; i < kColumns; ++i) {
    Control& count = client.scene().main("lblCounterCount", i);
    const int n = out[kFirstRank + i];
    count.caption = std::to_string(n);
    count.colour = n > 0 ? kCountColour : kGoneColour;
  }
}

}  // namespace velmora::client
