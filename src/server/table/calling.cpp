#include "server/table/calling.h"

#include <algorithm>

#include "bots/calls.h"
#include "bots/policy.h"
#include "server/table/packets.h"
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
    table_.noteCall(seat, "call", take ? 1 : 0);
    if (take) {
      asked_ = -1;
      const auto base = std::min<std::int64_t>(settings_.baseScore, kMaxBaseScore);
      table_.landlordChosen(seat, base, landlordByCall(seat, table_.bottomCards(), static_cast<std::uint16_t>(base)));
      table_.beginPlay({});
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

// Command 3 byte 11 from the client: a score bid, 0 is a pass.
constexpr int kTopBid = 30;
constexpr bool isBid(int value) { return value == 0 || value == 10 || value == 20 || value == kTopBid; }
// The client counts its bidding clock from 20 s whatever the settings say.
constexpr int kClientBidSeconds = 20;

// Each player bids once, in turn from the first bidder: a bid above the
// highest so far, or a pass. A bid of 30 wins at once; otherwise after three
// answers the highest bidder is the landlord and its bid the round's base
// score. When all three pass the round is dealt again.
class ScoreBidding final : public CallingProtocol {
 public:
  explicit ScoreBidding(CallingTable& table) : table_(table) {}

  void begin(int firstSeat) override {
    asked_ = firstSeat;
    answers_ = 0;
    highestBid_ = 0;
    highestSeat_ = -1;
    table_.broadcast(bidOpens(firstSeat));
    ask(firstSeat);
  }

  bool onPacket(int seat, const wire::Packet& p) override {
    if (p.command() != wire::toByte(wire::Command::CallLandlord) || seat != asked_) return false;
    const int bid = p[11];
    if (!isBid(bid) || (bid != 0 && bid <= highestBid_)) return false;
    answer(seat, bid);
    return true;
  }

  // A silent bidder passes.
  void onTimeout(int seat) override {
    if (seat == asked_) answer(seat, 0);
  }

  void botAnswer(int seat, std::span<const cards::CardValue> hand) override {
    if (seat == asked_) answer(seat, bots::ChooseBid(hand, highestBid_));
  }

  int askedSeat() const override { return asked_; }

 private:
  void ask(int seat) { table_.askSeat(seat, std::chrono::seconds(kClientBidSeconds)); }

  void answer(int seat, int bid) {
    table_.noteCall(seat, "bid", bid);
    if (bid > highestBid_) {
      highestBid_ = bid;
      highestSeat_ = seat;
    }
    ++answers_;
    if (bid == kTopBid || (answers_ == 3 && highestSeat_ >= 0)) return finish(highestSeat_);
    if (answers_ == 3) {
      asked_ = -1;
      table_.broadcast(callAbandoned(seat));
      table_.abandonCalling();
      return;
    }
    table_.broadcast(bidAnnounced(seat, bid));
    asked_ = nextSeat(seat);
    ask(asked_);
  }

  void finish(int landlord) {
    asked_ = -1;
    table_.landlordChosen(landlord, highestBid_, landlordByBid(landlord, highestBid_, table_.bottomCards()));
    table_.beginPlay({});
  }

  CallingTable& table_;
  int asked_ = -1;
  int answers_ = 0;
  int highestBid_ = 0;
  int highestSeat_ = -1;
};

}  // namespace

CallingKind callingKindOf(int tableId, const TableSettings& settings) {
  if (!settings.mixedCalling) return settings.calling;
  return static_cast<CallingKind>(tableId % kCallingKinds);
}

std::unique_ptr<CallingProtocol> makeCallingProtocol(CallingKind kind, CallingTable& table,
                                                     const TableSettings& settings) {
  switch (kind) {
    case CallingKind::ScoreBidding:
      return std::make_unique<ScoreBidding>(table);
    case CallingKind::BlindGrab:
      return makeBlindGrab(table, settings);
    case CallingKind::CallLandlord:
      break;
  }
  return std::make_unique<CallLandlord>(table, settings);
}

}  // namespace velmora::server
