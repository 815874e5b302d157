#include "server/calling.h"

#include "bots/policy.h"
#include "server/packets.h"
#include "wire/commands.h"

namespace velmora::server {
namespace {

// Command 3 from the client: byte 15 = 16 takes the landlord role, 1 gives up.
constexpr std::uint8_t kTakeLandlord = 16;
constexpr std::uint8_t kGiveUp = 1;

// Each player in turn is asked whether it takes the landlord role; the first
// to take it is the landlord; when all three give up the round is dealt again.
class CallLandlord final : public CallingProtocol {
 public:
  CallLandlord(CallingTable& table, const TableSettings& settings) : table_(table), settings_(settings) {}

  void begin(int firstSeat) override {
    asked_ = firstSeat;
    gaveUp_ = 0;
    ask(asked_, -1);
  }

  bool onPacket(int seat, const wire::Packet& p) override {
    if (p.command() != wire::toByte(wire::Command::CallLandlord) || seat != asked_) return false;
    if (p.subCommand() == kTakeLandlord) return answer(seat, true), true;
    if (p.subCommand() == kGiveUp) return answer(seat, false), true;
    return false;
  }

  void onTimeout(int seat) override {
    if (seat == asked_) answer(seat, false);
  }

  void botAnswer(int seat, std::span<const cards::CardValue> hand) override {
    if (seat == asked_) answer(seat, bots::WantsLandlord(hand));
  }

  int askedSeat() const override { return asked_; }

 private:
  void ask(int seat, int gaveUpSeat) {
    table_.broadcast(callQuestion(seat, gaveUpSeat));
    table_.askSeat(seat, std::chrono::seconds(settings_.callClockSeconds));
  }

  void answer(int seat, bool take) {
    if (take) {
      asked_ = -1;
      table_.landlordChosen(seat, settings_.baseScore);
      return;
    }
    if (++gaveUp_ == 3) {
      asked_ = -1;
      table_.broadcast(callAbandoned(seat));
      table_.abandonCalling();
      return;
    }
    asked_ = nextSeat(seat);
    ask(asked_, seat);
  }

  CallingTable& table_;
  const TableSettings& settings_;
  int asked_ = -1;
  int gaveUp_ = 0;
};

}  // namespace

std::unique_ptr<CallingProtocol> makeCallingProtocol(CallingKind kind, CallingTable& table,
                                                     const TableSettings& settings) {
  switch (kind) {
    case CallingKind::CallLandlord:
      break;
  }
  return std::make_unique<CallLandlord>(table, settings);
}

}  // namespace velmora::server
