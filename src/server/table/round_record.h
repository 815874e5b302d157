// The record of one round as it was played: the deal, every calling answer,
// every play and pass with its combination type and wild readings, and the
// settlement. The table feeds it as the round goes; at the end it becomes
// the packed record the store keeps (round_packing.h), which /api/round
// expands into the JSON document `velmora --replay` plays. While the round
// runs it is kept as plain numbers in buffers whose room is reused round
// after round: a play costs a few stores, and the record is packed once, at
// the end, into a few hundred bytes.
//
// The document's keys, in their order: table, protocol, started_at,
// settled_at, wild_rank, wild_cards, seats (account, nickname, title, bot,
// hand; records of earlier servers have no title),
// bottom, landlord, calls, plays (seat, cards, type, wild_as), multiplier,
// base_score, then settlement (per seat: seat, coins_delta, coins_after,
// round_total, multiplier, doubling, level), spring, anti_spring,
// blind_grab, soft_bombs, hard_bombs; or, for an abandoned round,
// abandoned and why.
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
#include <vector>

#include "cards/combo.h"
#include "server/settings.h"
#include "server/store/account_store.h"
#include "server/table/deal.h"
#include "server/table/settlement_rules.h"

namespace velmora::server {

struct RecordedSeat {
  std::string account;
  std::string nickname;
  bool bot = false;
  std::string title;  // the account's, as the table shows it: "[title] nickname"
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

  // The finished round as the store keeps it: the packed record and the
  // seats' rows. Each ends the record (active() turns false).
  RoundRow settled(std::int64_t settledAt, std::int64_t multiplier, const std::array<RecordedSettlement, 3>& seats,
                   const RoundFacts& facts);
  RoundRow abandoned(std::int64_t endedAt, std::string_view why);

 private:
  struct Call {
    int seat;
    std::array<char, 8> kind;  // "call", "bid", "grab", "take", "dao", "la", "wo", "lei"
    int value;
  };
  struct Play {
    int seat;
    int type;           // the combination's code; 0 for a pass
    std::uint32_t from;  // its cards in cards_
    std::uint32_t count;
  };
  // The packed record up to its end: what begin() and the round recorded;
  // and the row around it.
  RoundRow row(std::int64_t endedAt, std::int64_t multiplier, bool abandoned) const;

  bool active_ = false;
  int table_ = 0;
  CallingKind protocol_ = CallingKind::CallLandlord;
  std::int64_t startedAt_ = 0;
  std::array<RecordedSeat, 3> seats_;
  Deal deal_;
  int landlord_ = -1;
  std::int64_t baseScore_ = 0;
  std::vector<Call> calls_;
  std::vector<Play> plays_;
  std::vector<cards::CardValue> cards_;
};

}  // namespace velmora::server
