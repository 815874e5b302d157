// Judging a play packet (command 7) against the player's hand and the play
// on the table. Nothing in the packet is trusted: counts, card ids and wild
// records are checked before any of them is used.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "bots/policy.h"
#include "cards/rules.h"
#include "wire/packet.h"

namespace velmora::server {

struct JudgedPlay {
  cards::ComboType type = cards::ComboType::None;
  int count = 0;
  // In position order; wild cards carry their stood-for rank.
  std::array<cards::CardValue, cards::kMaxPlayCards> cards{};
  cards::Reading reading;
};

struct Verdict {
  bool accepted = false;
  std::string_view reason;  // why a play was refused, for the log
  JudgedPlay play;
};

// Play packet fields: 15 = 2 (a play); 16 wild cards played; 17 cards
// played (1..20); 18 ComboType; 20.. one CardId per position; 40+4i the
// wild record i (byte 40+4i: stood-for rank in the high nibble, SuitBit in
// the low one; 41+4i: printed rank; 42+4i: wild mark; 43+4i: CardId).
Verdict judgePlay(const wire::Packet& packet, std::span<const cards::CardValue> hand, const cards::WildFacts& wild,
                  const cards::LastPlay& last);

// Judges a play the server builds itself (a bot's or a timed-out player's).
Verdict judgeChoice(cards::ComboType type, std::span<const cards::CardValue> played,
                    std::span<const cards::CardValue> hand, const cards::WildFacts& wild,
                    const cards::LastPlay& last);

// The play packet a client sends for a choice, in the format judgePlay reads:
// the scripted players of the tests and the load generator write it with this.
wire::Packet playPacketFor(const bots::PlayChoice& choice, int seatMask);

}  // namespace velmora::server
