/*
 * Tallies one client's received packets into StreamCounts. packet() compares each ServerTag with
 * the one before it to count gaps and repeats, pairs deals with settlements, and keeps the first
 * few oddities as text. After startRequested(), the next gap counts as dropped at start rather
 * than lost. A login result starts the numbering again.
 */
#include "stream_tally.h"

#include "wire/commands.h"

namespace velmora::soak {

namespace {
// Enough to see what surrounds a fault without a long run filling memory.
constexpr std::size_t kOdditiesKept = 4;
}  // namespace

using wire::Command;
using wire::toByte;

StreamCounts& StreamCounts::operator+=(const StreamCounts& o) {
  packets += o.packets;
  lost += o.lost;
  droppedAtStart += o.droppedAtStart;
  doubled += o.doubled;
  deals += o.deals;
  settlements += o.settlements;
  settlementsWithoutDeal += o.settlementsWithoutDeal;
  logins += o.logins;
  reconnectsAccepted += o.reconnectsAccepted;
  reconnectsNoSeatHeld += o.reconnectsNoSeatHeld;
  reconnectsRefused += o.reconnectsRefused;
  return *this;
}

void StreamTally::packet(std::uint8_t command, std::uint8_t sub, std::uint16_t tag) {
  ++counts_.packets;
  // The reconnection's answer stands outside the numbered stream.
  if (command == toByte(Command::Reconnected)) {
    if (sub == 1) ++counts_.reconnectsAccepted;
    else if (sub == 2) ++counts_.reconnectsNoSeatHeld;
    else ++counts_.reconnectsRefused;
    return;
  }
  // A login result opens a new stream, numbered afresh.
  if (command == toByte(Command::Login)) {
    ++counts_.logins;
    lastTag_.reset();
    roundOpen_ = false;
  }
  if (lastTag_) {
    // The 16-bit difference wraps, so tag 2 after 65535 gives step 3, with two missing. A step of
    // 0, or one above 0x8000, means the tag did not move forward, and that counts as a repeat.
    const auto step = static_cast<std::uint16_t>(tag - *lastTag_);
    const bool repeat = step == 0 || step > 0x8000;
    if (repeat) ++counts_.doubled;
    else (startSinceLastPacket_ ? counts_.droppedAtStart : counts_.lost) += step - 1u;
    // Repeats are recorded while fewer than four oddities are held. Gaps just after a start
    // request are counted but never recorded.
    if ((repeat || (step > 1 && !startSinceLastPacket_)) && oddities_.size() < kOdditiesKept)
      oddities_.push_back((repeat ? "repeat" : std::to_string(step - 1) + " missing") + " between command " +
                          std::to_string(lastCommand_) + "/" + std::to_string(lastSub_) + " and command " +
                          std::to_string(command) + "/" + std::to_string(sub));
  }
  lastTag_ = tag;
  lastCommand_ = command;
  lastSub_ = sub;
  // A start request covers only the first packet that follows it.
  startSinceLastPacket_ = false;

  if (command == toByte(Command::Deal)) {
    ++counts_.deals;
    roundOpen_ = true;
  } else if (command == toByte(Command::Settlement)) {
    ++counts_.settlements;
    if (!roundOpen_) ++counts_.settlementsWithoutDeal;
    roundOpen_ = false;
  }
}

}  // namespace velmora::soak
