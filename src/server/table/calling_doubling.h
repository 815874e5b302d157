// The doubling calls that follow a blind-grab round's landlord reveal, before
// the first play (the rules are stated in src/server/README.md):
//   1. dao: each farmer in turn, from the seat after the landlord;
//   2. la:  the landlord, when a farmer called dao;
//   3. wo:  each farmer who called dao, in the same order, when the landlord
//           called la;
//   4. lei: the landlord, when a farmer called wo.
// Each question is one command-2 offer answered by the call or a pass; the
// answer is announced to all in the packet that makes the next offer.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "cards/card.h"
#include "server/table/calling.h"

namespace velmora::server {

class DoublingRound {
 public:
  explicit DoublingRound(CallingTable& table) : table_(table) {}

  void begin(int landlord, bool blindGrab);
  // False when `answer` is not the call offered or a pass, or `seat` is not asked.
  bool onAnswer(int seat, std::uint8_t answer);
  // A silent player passes.
  void onTimeout(int seat);
  // `seenHand` is empty for a bot that has not looked at its cards (a blind
  // landlord).
  void botAnswer(int seat, std::span<const cards::CardValue> seenHand);
  int askedSeat() const;

 private:
  static constexpr int kQuestions = 6;
  int seatOf(int question) const;
  static std::uint8_t offerOf(int question);
  bool isAsked(int question) const;
  // Announces the answer just given (if any) with the next offer, or ends the
  // calls and begins the play.
  void askAfter(int question, int answeredSeat, std::uint8_t answer);

  CallingTable& table_;
  int landlord_ = -1;
  int question_ = -1;  // -1: no question open
  DoublingCalls calls_;
};

}  // namespace velmora::server
