// What one client's dispatcher was handed, judged packet by packet: the
// server numbers every packet of a player's stream (the ServerTag), and a
// reconnection replays what the cut swallowed, so from the client's view a
// gap in the numbers is a lost packet and a repeat a doubled one. Rounds are
// counted by their deals and settlements.
//
// Fed from the client's own packet log, so it sees exactly what the
// dispatcher handled and what the client sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::soak {

struct StreamCounts {
  std::uint64_t packets = 0;
  std::uint64_t lost = 0;
  // Packets the client let go itself: pressing start empties its receive
  // buffer, and whatever had arrived unread (another player's ready mark,
  // say) is gone. Counted apart from the losses of the connection.
  std::uint64_t droppedAtStart = 0;
  std::uint64_t doubled = 0;
  std::uint64_t deals = 0;
  std::uint64_t settlements = 0;
  // A second settlement with no deal in between.
  std::uint64_t settlementsWithoutDeal = 0;
  std::uint64_t logins = 0;
  std::uint64_t reconnectsAccepted = 0;
  std::uint64_t reconnectsNoSeatHeld = 0;
  std::uint64_t reconnectsRefused = 0;

  StreamCounts& operator+=(const StreamCounts& other);
};

class StreamTally {
 public:
  // One packet as the dispatcher received it: its command, sub-command and
  // the two bytes of its ServerTag.
  void packet(std::uint8_t command, std::uint8_t sub, std::uint16_t tag);
  // The client asked for the next round (and emptied its receive buffer).
  void startRequested() { startSinceLastPacket_ = true; }
  const StreamCounts& counts() const { return counts_; }
  // The first few gaps and repeats, each as "after command A/sub: N missing
  // before command B/sub", to tell what was around them.
  const std::vector<std::string>& oddities() const { return oddities_; }

 private:
  StreamCounts counts_;
  std::optional<std::uint16_t> lastTag_;
  bool roundOpen_ = false;
  bool startSinceLastPacket_ = false;
  std::uint8_t lastCommand_ = 0, lastSub_ = 0;
  std::vector<std::string> oddities_;
};

}  // namespace velmora::soak
