// What a scripted player knows of its own hand and of the trick, read from
// the packets a client receives, and the play it answers with when its turn
// comes (the bots' hint policy, sent as a real play packet).
#pragma once

#include <optional>
#include <vector>

#include "bots/policy.h"
#include "wire/packet.h"

namespace velmora::testing {

using wire::Packet;

std::vector<cards::CardValue> cardsAt(const Packet& p, std::size_t offset, int count);

// A sign byte and an unsigned 64-bit magnitude, as the settlement writes amounts.
std::int64_t signedAt(const Packet& p, std::size_t signOffset, std::size_t magnitudeOffset);

struct HandInPlay {
  std::vector<cards::CardValue> hand;
  cards::WildFacts wild;
  cards::LastPlay last;

  // Command 1: the seventeen cards and the round's wild rank.
  void deal(const Packet& p);
  // The landlord packet's three bottom cards, for the seat that took them.
  void takeBottom(const Packet& p);
  // Command 6: the play becomes the one to beat (a pass leaves it; a new
  // trick clears it), and a play of our own leaves our hand.
  void applyRelay(const Packet& p, int ownMask);
  // The play packet to send after relay p, if p hands the turn to us.
  std::optional<Packet> answer(const Packet& p, int ownMask) const;
};

}  // namespace velmora::testing
