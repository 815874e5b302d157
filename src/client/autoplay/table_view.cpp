#include "client/autoplay/table_view.h"

#include <algorithm>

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
  const PlayState& play = client.play();
  const CounterState& counter = client.counter();
  bots::PlayView view;
  view.hand = seen.handSpan();
  view.wild = cards::WildFactsFromDeal(round.wildRankValue, round.wildCardCount);
  view.last = play.lastPlay;
  view.played = std::span<const CardValue>(counter.played.data(), static_cast<std::size_t>(counter.playedCount));

  int landlord = -1;
  for (int v = 0; v < kSeats; ++v)
    if (round.slots[v].isLandlord) landlord = v;
  view.rolesKnown = landlord >= 0;
  view.isLandlord = landlord == 0;
  for (int v = 1; v < kSeats; ++v) {
    const bool opponent = landlord < 0 || view.isLandlord || v == landlord;
    if (opponent) view.fewestOpponentCards = std::min<int>(view.fewestOpponentCards, round.slots[v].cardCount);
  }
  if (view.rolesKnown && !view.isLandlord) {
    const int partner = landlord == 1 ? 2 : 1;
    view.partnerCards = round.slots[partner].cardCount;
    view.partnerPlaysNext = partner == NextView(0);
    view.lastByPartner = lastPlayerView(client) == partner;
  }
  return view;
}

}  // namespace velmora::client
