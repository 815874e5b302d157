// What a spectator of a seat may see of a packet the server sends that seat.
// A spectator follows the table from the watched seat's place but learns no
// hand: the deal's cards become card backs (RankValue 18 with SuitBit 1 is
// the table client's picture of the back), and private chat lines are not
// its business. Everything else a seat is sent is public at the table (the
// bottom cards, the plays, the hands laid open by the settlement).
#pragma once

#include <optional>

#include "cards/card.h"
#include "wire/packet.h"

namespace velmora::server {

// The card the spectator's deal carries in place of each of the 17 cards.
constexpr cards::CardValue hiddenCard(int slot) {
  return static_cast<cards::CardValue>((static_cast<std::uint32_t>(slot + 1) << 24) | (18u << 8) | 1u);
}

// The packet as the spectator gets it, or nothing when it must not see it.
std::optional<wire::Packet> spectatorCopy(const wire::Packet& sentToSeat);

}  // namespace velmora::server
