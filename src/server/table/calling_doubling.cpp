/*
 * Runs the six doubling questions after a blind-grab reveal in fixed order, skipping each question
 * the calls made so far do not allow. Answers, time-outs and bot answers all pass through
 * onAnswer, which counts the call per seat and hands on to askAfter; askAfter offers the next
 * asked question or, after the last, passes the counts to beginPlay.
 */
#include "server/table/calling_doubling.h"

#include "bots/calls.h"
#include "server/table/packets.h"

namespace velmora::server {

// Questions 0..5: dao to the first and the second farmer, la to the
// landlord, wo to the first and the second farmer, lei to the landlord.
int DoublingRound::seatOf(int question) const {
  const int firstFarmer = nextSeat(landlord_);
  // question % 3 maps 0 and 3 to the seat after the landlord, 1 and 4 to the seat after that, and
  // 2 and 5 to the landlord.
  switch (question % 3) {
    case 0: return firstFarmer;
    case 1: return nextSeat(firstFarmer);
    default: return landlord_;
  }
}

std::uint8_t DoublingRound::offerOf(int question) {
  static constexpr std::array<std::uint8_t, kQuestions> kOffers{kOfferDao, kOfferDao, kOfferLa,
                                                                kOfferWo,  kOfferWo,  kOfferLei};
  return kOffers[question];
}

// A question is put only when the call it offers can answer one made before.
bool DoublingRound::isAsked(int question) const {
  const int seat = seatOf(question);
  const auto& made = calls_.calls;
  const int farmerA = seatOf(0), farmerB = seatOf(1);
  switch (question) {
    case 0: case 1: return true;
    case 2: return made[farmerA] >= 1 || made[farmerB] >= 1;
    // Example: farmer A called dao, B passed, and the landlord called la; question 3 is asked of
    // A, and question 4 is skipped because B has no call.
    case 3: case 4: return made[landlord_] >= 1 && made[seat] >= 1;
    // A count of 2 means the farmer called both dao and wo.
    default: return made[farmerA] >= 2 || made[farmerB] >= 2;
  }
}

void DoublingRound::begin(int landlord, bool blindGrab) {
  landlord_ = landlord;
  calls_ = DoublingCalls{};
  calls_.blindGrab = blindGrab;
  askAfter(-1, -1, 0);
}

int DoublingRound::askedSeat() const { return question_ >= 0 ? seatOf(question_) : -1; }

bool DoublingRound::onAnswer(int seat, std::uint8_t answer) {
  if (question_ < 0 || seat != seatOf(question_)) return false;
  // The accepted answer code is half the offer code, and only it or a pass is taken.
  const std::uint8_t call = offerOf(question_) / 2;
  if (answer != call && answer != kAnswerPass) return false;
  if (answer == call) ++calls_.calls[seat];
  static constexpr std::array<const char*, kQuestions> kKinds{"dao", "dao", "la", "wo", "wo", "lei"};
  // Read before askAfter moves question_ on.
  table_.noteCall(seat, kKinds[question_], answer == call ? 1 : 0);
  askAfter(question_, seat, answer);
  return true;
}

void DoublingRound::onTimeout(int seat) {
  if (askedSeat() == seat) onAnswer(seat, kAnswerPass);
}

void DoublingRound::botAnswer(int seat, std::span<const cards::CardValue> seenHand) {
  if (askedSeat() != seat) return;
  const bool call = bots::MakesDoublingCall(seenHand, calls_.calls[seat]);
  onAnswer(seat, call ? static_cast<std::uint8_t>(offerOf(question_) / 2) : kAnswerPass);
}

void DoublingRound::askAfter(int question, int answeredSeat, std::uint8_t answer) {
  // From -1 at begin, the scan starts at question 0, which isAsked always allows.
  int next = question + 1;
  while (next < kQuestions && !isAsked(next)) ++next;
  if (next == kQuestions) {
    question_ = -1;
    if (answeredSeat >= 0) table_.broadcast(grabOrDoubleOffer(-1, 0, answeredSeat, answer));
    table_.beginPlay(calls_);
    return;
  }
  question_ = next;
  const int seat = seatOf(next);
  table_.broadcast(grabOrDoubleOffer(seat, offerOf(next), answeredSeat, answer));
  table_.askSeat(seat, kClientOfferClock);
}

}  // namespace velmora::server
