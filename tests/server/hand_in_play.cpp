/*
 * Tracks what a scripted test player knows from the packets it receives, and answers its turn with
 * the bots' chosen play. deal replaces the hand and clears the play to beat, takeBottom adds the
 * three bottom cards, and applyRelay updates the trick and removes the player's own played cards.
 * answer only reads that state to build the reply packet.
 */
#include "hand_in_play.h"

#include <algorithm>

#include "server/table/play_judge.h"
#include "wire/byte_order.h"

namespace velmora::testing {

using cards::CardValue;

std::vector<CardValue> cardsAt(const Packet& p, std::size_t offset, int count) {
  std::vector<CardValue> out;
  // Each card is a little-endian 32-bit word, so card k sits at offset + 4k; the deal's 17 cards
  // from offset 16 span bytes 16..83.
  for (int k = 0; k < count; ++k) out.push_back(static_cast<CardValue>(wire::u32le(p, offset + 4 * k)));
  return out;
}

std::int64_t signedAt(const Packet& p, std::size_t signOffset, std::size_t magnitudeOffset) {
  auto magnitude = static_cast<std::int64_t>(wire::readLE<std::uint64_t>(p, magnitudeOffset).value());
  // A zero sign byte gives a negative amount, and any nonzero byte keeps the magnitude positive.
  return p[signOffset] ? magnitude : -magnitude;
}

void HandInPlay::deal(const Packet& p) {
  hand = cardsAt(p, 16, 17);
  wild = cards::WildFactsFromDeal(wire::i32be(p, 8), p[96]);
  last = {};
}

void HandInPlay::takeBottom(const Packet& p) {
  for (CardValue c : cardsAt(p, 16, 3)) hand.push_back(c);
}

void HandInPlay::applyRelay(const Packet& p, int ownMask) {
  const int count = p[17];
  if (count > 0) {
    cards::LastPlay play;
    play.type = static_cast<cards::ComboType>(p[18]);
    play.count = count;
    for (int j = 0; j < count && j < cards::kMaxPlayCards; ++j) {
      const auto c = static_cast<CardValue>(wire::u32le(p, 20 + 4 * j));
      play.ranks[j] = cards::EffectiveRankOf(c);
      // Removal matches by card id, so every held card sharing that id leaves the hand, and only
      // when byte 6's low three bits equal ownMask.
      if ((p[6] & 7) == ownMask)
        std::erase_if(hand, [&](CardValue h) { return cards::CardIdOf(h) == cards::CardIdOf(c); });
    }
    last = play;
  }
  if (p[15] == 1) last = {};
}

std::optional<Packet> HandInPlay::answer(const Packet& p, int ownMask) const {
  if (p[11] != ownMask || hand.empty()) return std::nullopt;
  bots::PlayView view;
  view.hand = hand;
  view.wild = wild;
  view.last = last;
  return server::playPacketFor(bots::ChoosePlay(view), ownMask);
}

}  // namespace velmora::testing
