#include "client/autoplay/table_view.h"

#include <algorithm>

#include "bots/seat_view.h"
#include "client/app/table_client.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

// The view whose cards lie on the table as the play to beat: the player just
// before the local one (view 1) unless it passed, else the one before that.
int lastPlayerView(TableClient& client) {
  const PlayState& play = client.play();
  if (play.lastPlay.type == cards::ComboType::None) return -1;
  if (play.shownPlay[1].count > 0) return 1;
  if (play.shownPlay[2].count > 0) return 2;
  return -1;
}

}  // namespace

SeenCards OwnHand(TableClient& client) {
  SeenCards seen;
  const PlayerSlot& own = client.round().slots[0];
  seen.handCount = std::clamp<int>(own.cardCount, 0, kMaxHand);
  for (int k = 0; k < seen.handCount; ++k) seen.hand[k] = own.cards[k].value;
  return seen;
}

SeenCards OwnHandIfFaceUp(TableClient& client) {
  const PlayerSlot& own = client.round().slots[0];
  if (own.cardCount <= 0 || own.cards[0].imageIndex < 0 || own.cards[0].imageIndex >= kMaxHand) return {};
  const int back = client.view().pictures.cardPictures[pictures::kCardBack];
  if (client.scene().main("cardImage0", own.cards[0].imageIndex).pictureId == back) return {};
  return OwnHand(client);
}

bots::PlayView PlayViewOf(TableClient& client, const SeenCards& seen) {
  const RoundState& round = client.round();
  const CounterState& counter = client.counter();
  // Views run against the play order: the seat after view v plays NextView(v).
  auto distance = [](int view) { return (kSeats - view) % kSeats; };
  bots::SeatFacts facts;
  facts.hand = seen.handSpan();
  facts.wild = cards::WildFactsFromDeal(round.wildRankValue, round.wildCardCount);
  facts.last = client.play().lastPlay;
  facts.played = std::span<const CardValue>(counter.played.data(), static_cast<std::size_t>(counter.playedCount));
  for (int v = 0; v < kSeats; ++v) {
    facts.cardCounts[static_cast<std::size_t>(distance(v))] = round.slots[v].cardCount;
    if (round.slots[v].isLandlord) facts.landlord = distance(v);
  }
  if (const int owner = lastPlayerView(client); owner >= 0) facts.lastOwner = distance(owner);
  return bots::ViewAtTurn(facts);
}

}  // namespace velmora::client
