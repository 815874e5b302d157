// The blind grab (command 2). From a random seat on, each player in turn,
// its cards still face down, either grabs the landlord role blind or looks:
// its own cards turn up and it is offered the role, which it takes or passes
// on to the next player. A blind grab doubles the stakes and keeps the
// landlord's cards face down until the first play (the farmers' turn up); a
// role taken after looking is revealed face up as in call-landlord. When all three pass the round is
// dealt again. The doubling calls follow the reveal (calling_doubling.h).
#include <algorithm>

#include "bots/calls.h"
#include "bots/policy.h"
#include "server/table/calling.h"
#include "server/table/calling_doubling.h"
#include "server/table/packets.h"
#include "wire/commands.h"

namespace velmora::server {
namespace {

// The bots grab blind about this often in a hundred grab choices.
constexpr std::uint32_t kRollRange = 100;

class BlindGrab final : public CallingProtocol {
 public:
  BlindGrab(CallingTable& table, const TableSettings& settings)
      : table_(table), settings_(settings), doubling_(table) {}

  void begin(int firstSeat) override {
    looked_ = {};
    passed_ = 0;
    offerGrab(firstSeat, -1);
  }

  bool onPacket(int seat, const wire::Packet& p) override {
    if (p.command() != wire::toByte(wire::Command::GrabOrDouble) || seat != askedSeat()) return false;
    const std::uint8_t answer = p.subCommand();
    switch (stage_) {
      case Stage::GrabChoice:
        if (answer == kAnswerTakeLandlord) return grabBlind(seat), true;
        if (answer == kAnswerLook) return look(seat), true;
        return false;
      case Stage::TakeRole:
        if (answer == kAnswerTakeLandlord) return takeOpenly(seat), true;
        if (answer == kAnswerPass) return passOn(seat), true;
        return false;
      case Stage::Doubling:
        return doubling_.onAnswer(seat, answer);
      case Stage::Idle:
        break;
    }
    return false;
  }

  // As the client does at its own time-out: a silent grab choice looks, a
  // silent player offered the role passes it on, a silent doubling offer
  // passes.
  void onTimeout(int seat) override {
    if (seat != askedSeat()) return;
    switch (stage_) {
      case Stage::GrabChoice: return look(seat);
      case Stage::TakeRole: return passOn(seat);
      case Stage::Doubling: return doubling_.onTimeout(seat);
      case Stage::Idle: return;
    }
  }

  void botAnswer(int seat, std::span<const cards::CardValue> hand) override {
    if (seat != askedSeat()) return;
    switch (stage_) {
      case Stage::GrabChoice:
        // The bot has not seen its cards: the choice rests on chance alone.
        return bots::GrabsBlind(static_cast<int>(table_.randomBelow(kRollRange))) ? grabBlind(seat) : look(seat);
      case Stage::TakeRole:
        return bots::WantsLandlord(hand) ? takeOpenly(seat) : passOn(seat);
      case Stage::Doubling:
        return doubling_.botAnswer(seat, looked_[seat] ? hand : std::span<const cards::CardValue>{});
      case Stage::Idle:
        return;
    }
  }

  int askedSeat() const override {
    if (stage_ == Stage::Doubling) return doubling_.askedSeat();
    return stage_ == Stage::Idle ? -1 : asked_;
  }

 private:
  enum class Stage : std::uint8_t { Idle, GrabChoice, TakeRole, Doubling };

  std::int64_t baseScore() const { return std::min<std::int64_t>(settings_.baseScore, kMaxBaseScore); }

  void offerGrab(int seat, int passedSeat) {
    if (passedSeat >= 0) table_.broadcast(grabOrDoubleOffer(-1, 0, passedSeat, kAnswerPass));
    stage_ = Stage::GrabChoice;
    asked_ = seat;
    table_.broadcast(grabChoice(seat));
    table_.askSeat(seat, kClientOfferClock);
  }

  void look(int seat) {
    table_.noteCall(seat, "grab", 0);
    looked_[seat] = true;
    table_.tell(seat, handTurnedUp(seat));
    stage_ = Stage::TakeRole;
    table_.broadcast(grabOrDoubleOffer(seat, kOfferLandlord, -1, 0));
    table_.askSeat(seat, kClientOfferClock);
  }

  void passOn(int seat) {
    table_.noteCall(seat, "take", 0);
    if (++passed_ == 3) {
      stage_ = Stage::Idle;
      table_.broadcast(callAbandoned(seat));
      table_.abandonCalling();
      return;
    }
    offerGrab(nextSeat(seat), seat);
  }

  // The farmers who have not looked yet see their cards now, before they are
  // offered the doubling calls; the blind landlord's stay face down until
  // the first play.
  void grabBlind(int seat) {
    table_.noteCall(seat, "grab", 1);
    const auto base = baseScore();
    table_.landlordChosen(seat, base,
                          landlordByBlindGrab(seat, table_.bottomCards(), static_cast<std::uint16_t>(base)));
    for (int farmer : {nextSeat(seat), nextSeat(nextSeat(seat))}) {
      if (looked_[farmer]) continue;
      looked_[farmer] = true;
      table_.tell(farmer, handTurnedUp(farmer));
    }
    startDoubling(seat, true);
  }

  // The open reveal turns every player's own cards up.
  void takeOpenly(int seat) {
    table_.noteCall(seat, "take", 1);
    const auto base = baseScore();
    looked_ = {true, true, true};
    table_.landlordChosen(seat, base, landlordByCall(seat, table_.bottomCards(), static_cast<std::uint16_t>(base)));
    startDoubling(seat, false);
  }

  void startDoubling(int landlord, bool blindGrab) {
    stage_ = Stage::Doubling;
    doubling_.begin(landlord, blindGrab);
    if (doubling_.askedSeat() < 0) stage_ = Stage::Idle;
  }

  CallingTable& table_;
  const TableSettings& settings_;
  DoublingRound doubling_;
  Stage stage_ = Stage::Idle;
  int asked_ = -1;
  int passed_ = 0;
  std::array<bool, 3> looked_{};
};

}  // namespace

std::unique_ptr<CallingProtocol> makeBlindGrab(CallingTable& table, const TableSettings& settings) {
  return std::make_unique<BlindGrab>(table, settings);
}

}  // namespace velmora::server
