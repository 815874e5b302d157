// The server packets of a round, built field by field: seats, the deal, the
// three calling protocols, the play relay and the settlement. Plain wire
// code with no client behind it, so the client scenarios and the GUI tests
// (which send them to the real velmora over a socket) share one set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/byte_order.h"
#include "wire/packet.h"
#include "wire/text.h"

namespace velmora::testing {

// A card as the wire carries it (the client's CardValue).
using CardValue = std::int32_t;

// Card values: suit bit in the low byte, rank in the next.
constexpr CardValue Card(int rank, int suitBit = 1) { return (rank << 8) | suitBit; }
// A card with its id; wild cards carry the wild mark.
constexpr CardValue Id(CardValue card, int id) { return card | (id << 24); }
constexpr CardValue Wild(CardValue card) { return card | 0x10000; }

// Command 20: one seat described to the player of `ownMask`.
struct SeatPacket {
  std::uint8_t ownMask = 1;
  std::uint8_t describedMask = 1;
  std::string account = "alice";
  std::string nickname = "Alice";
  std::string avatar = "m3";
  std::uint8_t sex = 1;
  std::uint64_t coins = 12345;
  bool ready = false;

  wire::Packet build() const {
    wire::Packet p = wire::Packet::withCommand(20, ownMask);
    wire::writeText(p, {16, 32}, nickname);
    wire::writeRawText(p, {48, 16}, avatar);
    p[64] = sex;
    wire::writeLE<std::uint64_t>(p, 96, coins);
    wire::writeText(p, {112, 16}, "新手");
    wire::writeRawText(p, {168, 16}, account);
    wire::writeText(p, {184, 24}, "白银");
    p[208] = ready ? 1 : 0;
    wire::writeRawText(p, {210, 8}, "a");
    wire::writeRawText(p, {218, 8}, "b");
    p[226] = describedMask;
    return p;
  }
};

// Command 1: the local player's 17 cards, the wild rank and the wild cards.
inline wire::Packet DealPacket(const std::array<CardValue, 17>& cards, CardValue wildRank = 0,
                               int wildCount = 0, const std::array<CardValue, 4>& wild = {}) {
  wire::Packet p = wire::Packet::withCommand(1, 1);
  wire::writeBE<std::int32_t>(p, 8, wildRank);
  for (int k = 0; k < 17; ++k) wire::writeLE<std::int32_t>(p, 16 + 4 * k, cards[k]);
  p[96] = static_cast<std::uint8_t>(wildCount);
  for (int k = 0; k < 4; ++k) wire::writeLE<std::int32_t>(p, 100 + 4 * k, wild[k]);
  return p;
}

inline std::array<CardValue, 17> SeventeenCards() {
  std::array<CardValue, 17> cards{};
  for (int k = 0; k < 17; ++k) cards[k] = Card(3 + k % 13, 1 << (k % 4));
  return cards;
}

// A landlord packet's shared fields: bottom cards at 16..27, base score at 30..31.
inline void WriteBottom(wire::Packet& p, std::array<CardValue, 3> bottom, int baseScore) {
  for (int g = 0; g < 3; ++g) wire::writeLE<std::int32_t>(p, 16 + 4 * g, bottom[g]);
  wire::writeBE<std::int16_t>(p, 30, static_cast<std::int16_t>(baseScore));
}

// Command 3, calling the landlord: who is asked, who answered what, and the
// question (0 with `code` 16 names the landlord; 250 abandons the round).
inline wire::Packet Command3(std::uint8_t asked, std::uint8_t announced, std::uint8_t code, std::uint8_t question) {
  wire::Packet p = wire::Packet::withCommand(3, asked);
  p[9] = announced;
  p[11] = code;
  p.setSubCommand(question);
  return p;
}
// Command 4, score bidding: the seat that bid (or bids next), the bid, and
// the phase (0 a bid announced, 1 the landlord, 2 the local player's turn).
inline wire::Packet Command4(std::uint8_t seat, std::uint8_t bid, std::uint8_t phase) {
  wire::Packet p = wire::Packet::withCommand(4, seat);
  p[11] = bid;
  p.setSubCommand(phase);
  return p;
}
// Command 2, the blind grab and the doubling calls: to whom a call is
// offered, who announced what, and the offer.
inline wire::Packet Command2(std::uint8_t offeredTo, std::uint8_t announced, std::uint8_t code, std::uint8_t offer) {
  wire::Packet p = wire::Packet::withCommand(2, offeredTo);
  p[9] = announced;
  p[11] = code;
  p.setSubCommand(offer);
  return p;
}

// Command 6: `actor` played `played` (of combination `type`, none: a pass or
// the opening of a trick) and `next` is to play.
inline wire::Packet Relay(std::uint8_t actor, std::uint8_t next, bool newTrick,
                          const std::vector<CardValue>& played = {}, int type = 0) {
  wire::Packet p = wire::Packet::withCommand(6, actor);
  p[11] = next;
  p.setSubCommand(newTrick ? 1 : 0);
  p[17] = static_cast<std::uint8_t>(played.size());
  p[18] = static_cast<std::uint8_t>(type);
  for (std::size_t j = 0; j < played.size(); ++j) wire::writeLE<std::int32_t>(p, 20 + 4 * j, played[j]);
  return p;
}

// One seat's line of a settlement.
struct SettlementEntry {
  std::uint8_t mask;
  std::int64_t roundTotal;
  std::int64_t final;
  std::uint8_t level = 0;
  std::uint8_t code = 0;
};

// Command 9: the open hands of bob (mask 2) and carol (mask 4) and every
// seat's amounts, in coins or in gold bars.
inline wire::Packet Settlement(const std::array<SettlementEntry, 3>& entries, bool coins = true) {
  wire::Packet p = wire::Packet::withCommand(9);
  p.setSubCommand(coins ? 1 : 0);
  p[176] = 2;  // bob's open hand first, then carol's
  p[177] = 4;
  for (int j = 0; j < 20; ++j) {
    wire::writeLE<std::int32_t>(p, 16 + 4 * j, Card(3 + j % 12, 1));
    wire::writeLE<std::int32_t>(p, 96 + 4 * j, Card(3 + j % 12, 2));
  }
  for (int k = 0; k < 3; ++k) {
    const SettlementEntry& e = entries[k];
    p[184 + k] = e.mask;
    p[188 + k] = e.roundTotal >= 0 ? 1 : 0;
    wire::writeLE<std::uint64_t>(p, 192 + 8 * k, static_cast<std::uint64_t>(e.roundTotal < 0 ? -e.roundTotal : e.roundTotal));
    p[216 + k] = e.final >= 0 ? 1 : 0;
    wire::writeLE<std::uint64_t>(p, 220 + 8 * k, static_cast<std::uint64_t>(e.final < 0 ? -e.final : e.final));
    p[244 + k] = e.level;
    p[248 + k] = e.code;
  }
  return p;
}

}  // namespace velmora::testing
