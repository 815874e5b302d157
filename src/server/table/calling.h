// Calling protocols: how a table finds its landlord. A protocol is chosen per
// table (TableSettings::calling); it talks to its table only through
// CallingTable, so call-landlord, score bidding and the blind grab with its
// doubling calls sit side by side without touching the play phase.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "cards/card.h"
#include "server/settings.h"
#include "server/table/settlement_rules.h"
#include "wire/packet.h"

namespace velmora::server {

class CallingTable {
 public:
  virtual ~CallingTable() = default;
  virtual void broadcast(const wire::Packet& packet) = 0;
  // To the player at `seat` alone (a looker's own cards turning up).
  virtual void tell(int seat, const wire::Packet& packet) = 0;
  // `seat` is asked now: the table starts its clock (the client's clock plus
  // grace) and lets a bot answer after its think delay.
  virtual void askSeat(int seat, std::chrono::seconds clientClock) = 0;
  // The three cards the landlord will take.
  virtual std::span<const cards::CardValue, 3> bottomCards() const = 0;
  // `reveal` is the protocol's landlord packet, sent to all; the landlord
  // takes the bottom cards.
  virtual void landlordChosen(int seat, std::int64_t baseScore, const wire::Packet& reveal) = 0;
  // The calling is over: the landlord leads, and the settlement counts the
  // doubling the calling made.
  virtual void beginPlay(const DoublingCalls& doubling) = 0;
  // 0..bound-1 from the table's generator, so a seeded server repeats its rounds.
  virtual std::uint32_t randomBelow(std::uint32_t bound) = 0;
  // Everybody declined: the round is dropped and dealt again.
  virtual void abandonCalling() = 0;
  // One answer of the calling, as the round's record writes it (kind "call",
  // "bid", "grab", "take", "dao", "la", "wo" or "lei"; see round_record.h).
  virtual void noteCall(int seat, const char* kind, int value) { (void)seat, (void)kind, (void)value; }
};

class CallingProtocol {
 public:
  virtual ~CallingProtocol() = default;
  virtual void begin(int firstSeat) = 0;
  // A calling packet from `seat`; false when it is not an answer the protocol
  // expects now (the packet is then dropped).
  virtual bool onPacket(int seat, const wire::Packet& packet) = 0;
  // The asked seat let its clock run out.
  virtual void onTimeout(int seat) = 0;
  virtual void botAnswer(int seat, std::span<const cards::CardValue> hand) = 0;
  // The seat whose answer the protocol waits for, or -1.
  virtual int askedSeat() const = 0;
};

// The client counts this long for a command-2 offer (grab choice, taking the
// role, a doubling call), whatever the calling clock says.
inline constexpr std::chrono::seconds kClientOfferClock{10};

// The protocol of table `tableId`: the settings' protocol, or with mixed
// calling every protocol in turn by table number.
CallingKind callingKindOf(int tableId, const TableSettings& settings);

std::unique_ptr<CallingProtocol> makeBlindGrab(CallingTable& table, const TableSettings& settings);
std::unique_ptr<CallingProtocol> makeCallingProtocol(CallingKind kind, CallingTable& table,
                                                     const TableSettings& settings);

}  // namespace velmora::server
