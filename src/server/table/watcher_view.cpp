/*
 * Decides what spectators of a seat may see of that seat's packets and keeps each seat's packets
 * since its last deal for late spectators. spectatorCopy hides the dealt cards and withholds
 * private chat, login and reconnect packets; RoundSoFar::note stores packets per seat as they are
 * sent, and RoundSoFar::of returns them for replay.
 */
#include "server/table/watcher_view.h"

#include "wire/byte_order.h"
#include "wire/commands.h"

namespace velmora::server {
namespace {

using wire::Command;
using wire::toByte;

// The 17 dealt cards sit as 4-byte little-endian values from byte 16.
constexpr std::size_t kDealtCardsAt = 16;
constexpr int kDealtCards = 17;
constexpr std::size_t kWhisperTargetAt = 11;

}  // namespace

std::optional<wire::Packet> spectatorCopy(const wire::Packet& sentToSeat) {
  wire::Packet copy = sentToSeat;
  switch (sentToSeat.command()) {
    case toByte(Command::Deal):
      // Slot k carries k+1 in its top byte, so each card back stays distinct.
      for (int k = 0; k < kDealtCards; ++k)
        wire::writeLE<std::uint32_t>(copy, kDealtCardsAt + 4 * k, static_cast<std::uint32_t>(hiddenCard(k)));
      return copy;
    case toByte(Command::Chat):
      if (sentToSeat[kWhisperTargetAt] != 0) return std::nullopt;
      return copy;
    case toByte(Command::Login):
    case toByte(Command::Reconnected):
      return std::nullopt;  // answers to the player's own connection
    default:
      return copy;
  }
}

void RoundSoFar::note(int seat, const wire::Packet& sentToSeat) {
  if (seat < 0 || seat > 2) return;
  Kept& kept = seats_[seat];
  const std::uint8_t command = sentToSeat.command();
  // A deal starts the seat's record afresh and lifts an earlier overflow.
  if (command == toByte(Command::Deal)) {
    kept.packets.clear();
    kept.dealt = true;
    kept.overflowed = false;
  }
  if (!kept.dealt || kept.overflowed || command == toByte(Command::SeatInfo)) return;
  // At 400 kept packets the record is dropped and stays empty until the next deal.
  if (kept.packets.count() == kMaxKept) {
    kept.overflowed = true;
    kept.packets.clear();
    return;
  }
  kept.packets.push(sentToSeat);
}

std::vector<wire::Packet> RoundSoFar::of(int seat) const {
  if (seat < 0 || seat > 2 || seats_[seat].overflowed) return {};
  return seats_[seat].packets.unpack();
}

}  // namespace velmora::server
