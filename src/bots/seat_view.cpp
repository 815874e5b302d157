/*
 * Builds a PlayView from SeatFacts, whose seats count by distance from the deciding seat (0 is
 * itself), and keeps the round's played cards. Until a landlord is known, both other seats are
 * opponents. After that, a farmer's partner is whichever of seats 1 and 2 is not the landlord.
 */
#include "bots/seat_view.h"

#include <algorithm>

namespace velmora::bots {

PlayView ViewAtTurn(const SeatFacts& f) {
  PlayView view;
  view.hand = f.hand;
  view.wild = f.wild;
  view.last = f.last;
  view.played = f.played;
  view.rolesKnown = f.landlord != kNoSeat;
  view.isLandlord = f.landlord == 0;
  const bool farmer = view.rolesKnown && !view.isLandlord;
  for (int other = 1; other < 3; ++other) {
    const int count = f.cardCounts[static_cast<std::size_t>(other)];
    // Until roles are known every other seat counts as an opponent.
    if (!farmer || other == f.landlord) view.fewestOpponentCards = std::min(view.fewestOpponentCards, count);
    else view.partnerCards = count;
  }
  if (farmer) {
    // With the landlord at 1 the partner is seat 2, who plays just before the bot, so
    // partnerPlaysNext is false.
    const int partner = f.landlord == 1 ? 2 : 1;
    view.partnerPlaysNext = partner == 1;
    view.lastByPartner = f.last.type != cards::ComboType::None && f.lastOwner == partner;
  }
  return view;
}

void PlayedCards::add(std::span<const CardValue> cards) {
  for (CardValue card : cards)
    if (count_ < kDeckCards) cards_[static_cast<std::size_t>(count_++)] = cards::WithoutStoodFor(card);
}

}  // namespace velmora::bots
