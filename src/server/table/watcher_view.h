// What a spectator of a seat may see of a packet the server sends that seat.
// A spectator follows the table from the watched seat's place but learns no
// hand: the deal's cards become card backs (RankValue 18 with SuitBit 1 is
// the table client's picture of the back), and private chat lines are not
// its business. Everything else a seat is sent is public at the table (the
// bottom cards, the plays, the hands laid open by the settlement).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "cards/card.h"
#include "server/net/trimmed_packets.h"
#include "wire/packet.h"

namespace velmora::server {

// The card the spectator's deal carries in place of each of the 17 cards.
constexpr cards::CardValue hiddenCard(int slot) {
  return static_cast<cards::CardValue>((static_cast<std::uint32_t>(slot + 1) << 24) | (18u << 8) | 1u);
}

// The packet as the spectator gets it, or nothing when it must not see it.
std::optional<wire::Packet> spectatorCopy(const wire::Packet& sentToSeat);

// What each seat of one table has been sent since its last deal, so that a
// spectator who comes in during a round can be brought up to the moment (the
// packets kept as the seat got them; spectatorCopy applies on the way out).
// Seat packets are left out: the spectator is sent the seats afresh. A round
// that ran past kMaxKept packets is not replayed at all (its spectator
// follows from the next deal), which bounds the memory of a table. The
// packets are kept trimmed (trimmed_packets.h): whole, a table's round so far
// would cost three times its players' own kept streams.
class RoundSoFar {
 public:
  static constexpr std::size_t kMaxKept = 400;

  void note(int seat, const wire::Packet& sentToSeat);
  // Empty when nothing of the current round can be replayed.
  std::vector<wire::Packet> of(int seat) const;

 private:
  struct Kept {
    TrimmedPackets packets;
    bool dealt = false;
    bool overflowed = false;
  };
  std::array<Kept, 3> seats_;
};

}  // namespace velmora::server
