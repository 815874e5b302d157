// The record of one round as it was played: the deal, every calling answer,
// every play and pass with its combination type and wild readings, and the
// settlement. The table feeds it as the round goes; at the end it becomes
// the JSON document the store keeps and `velmora --replay` plays.
//
// Calls are written as {"seat", "kind", "value"}:
//   call  value 1 took the landlord role, 0 gave up
//   bid   value 0 (pass), 10, 20 or 30
//   grab  value 1 grabbed the role blind, 0 looked at its cards
//   take  value 1 took the role after looking, 0 passed it on
//   dao, la, wo, lei   value 1 made that doubling call, 0 passed
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cards/combo.h"
#include "server/settings.h"
#include "server/table/deal.h"
#include "server/table/settlement_rules.h"

namespace velmora::server {

using RecordJson = nlohmann::ordered_json;

struct RecordedSeat {
  std::string account;
  std::string nickname;
  bool bot = false;
};

struct RecordedSettlement {
  std::int64_t roundTotal = 0;
  std::int64_t coinsDelta = 0;  // the final amount
  std::int64_t coinsAfter = 0;
  std::int64_t multiplier = 1;  // the seat's 2^k (a farmer's own, the landlord's the sum of both)
  int doublingCode = 0;
  int level = 1;
};

// "call", "bid", "grab".
std::string_view protocolName(CallingKind kind);

class RoundRecorder {
 public:
  // A new deal: everything recorded before is dropped.
  void begin(int table, CallingKind protocol, const std::array<RecordedSeat, 3>& seats, const Deal& deal,
             std::int64_t startedAt);
  bool active() const { return active_; }
  void call(int seat, std::string_view kind, int value);
  void landlord(int seat, std::int64_t baseScore);
  // `played` as judged: wild cards carry the rank they stand for.
  void play(int seat, cards::ComboType type, std::span<const cards::CardValue> played);
  void pass(int seat);
  void note(std::string_view key, RecordJson value);

  // The finished documents; each ends the record (active() turns false).
  RecordJson settled(std::int64_t settledAt, std::int64_t multiplier,
                     const std::array<RecordedSettlement, 3>& seats, const RoundFacts& facts);
  RecordJson abandoned(std::int64_t endedAt, std::string_view why);

 private:
  RecordJson doc_;
  bool active_ = false;
};

}  // namespace velmora::server
