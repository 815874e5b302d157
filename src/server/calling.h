// Calling protocols: how a table finds its landlord. A protocol is chosen per
// table (TableSettings::calling); it talks to its table only through
// CallingTable, so score bidding and the blind grab slot in beside
// CallLandlord without touching the play phase.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "cards/card.h"
#include "server/settings.h"
#include "wire/packet.h"

namespace velmora::server {

class CallingTable {
 public:
  virtual ~CallingTable() = default;
  virtual void broadcast(const wire::Packet& packet) = 0;
  // `seat` is asked now: the table starts its clock (the client's clock plus
  // grace) and lets a bot answer after its think delay.
  virtual void askSeat(int seat, std::chrono::seconds clientClock) = 0;
  // The three cards the landlord will take.
  virtual std::span<const cards::CardValue, 3> bottomCards() const = 0;
  // `reveal` is the protocol's landlord packet, sent to all; the play begins.
  virtual void landlordChosen(int seat, std::int64_t baseScore, const wire::Packet& reveal) = 0;
  // Everybody declined: the round is dropped and dealt again.
  virtual void abandonCalling() = 0;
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
  virtual int askedSeat() const = 0;
};

// The protocol of table `tableId`: the settings' protocol, or with mixed
// calling every protocol in turn by table number.
CallingKind callingKindOf(int tableId, const TableSettings& settings);

std::unique_ptr<CallingProtocol> makeCallingProtocol(CallingKind kind, CallingTable& table,
                                                     const TableSettings& settings);

}  // namespace velmora::server
