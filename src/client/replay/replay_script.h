// A replay as the table client plays it: the packets one seat received,
// cut into steps a viewer steps through, with every hand as it stands after
// each step. A round record (the JSON document the server keeps) or the
// client's own packet log is read into one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cards/card.h"
#include "wire/packet.h"

namespace velmora::client::replay {

using cards::CardValue;

struct ReplayStep {
  std::vector<wire::Packet> packets;
  // The cards each seat (0..2, the server's numbering) holds once the step
  // has been played; empty before the deal, or for a seat whose cards the
  // source does not tell.
  std::array<std::optional<std::vector<CardValue>>, 3> hands;
};

struct ReplayScript {
  int seat = 0;           // the seat the table is seen from
  std::string account;    // that seat's account
  std::string caption;    // shown where the table's name goes
  // Step 0 sets the table up (login, seats); it is played when the replay
  // starts and never counted. Steps 1.. are what the viewer steps through.
  std::vector<ReplayStep> steps;
  int counted() const { return steps.empty() ? 0 : static_cast<int>(steps.size()) - 1; }
};

// Why a file cannot be replayed: the first problem found, in words.
struct ReplayRefusal {
  std::string what;
};

using ReplayRead = std::variant<ReplayScript, ReplayRefusal>;

// A round record. `seat`: the seat to see it from; by default the first
// seat a person (not a bot) played.
ReplayRead ReadRoundRecord(std::string_view json, std::optional<int> seat);

// A packet log ("log.txt" of VELMORA_PACKET_LOG=1): the packets received,
// seen from the seat that received them (`seat`, if given, must be that one).
ReplayRead ReadPacketLog(std::string_view text, std::optional<int> seat);

// Either, told apart by the first character that is not white space: a
// record starts with '{'.
ReplayRead ReadReplayFile(std::string_view content, std::optional<int> seat);

}  // namespace velmora::client::replay
