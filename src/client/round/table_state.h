// Seats, view positions and the round-level variables every table handler
// reads and writes. Seats travel as one-bit masks 1, 2, 4; on screen every
// seat has a view position: 0 the local player (bottom), 1 left, 2 right.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora::client {

using CardValue = std::int32_t;
inline constexpr int kSeats = 3;
inline constexpr int kMaxHand = 20;

// How many times the mask can be halved while it is above 1: 1 -> 0, 2 -> 1,
// 4 -> 2; any other byte maps by its highest set bit.
constexpr int BitIndex(unsigned mask) {
  int i = 0;
  while (mask > 1) {
    mask >>= 1;
    ++i;
  }
  return i;
}

// View position of a seat mask, relative to the local player's own mask
// (0 while unknown). Masks that are not a single seat still give 0..2, so the
// view can index the per-seat arrays whatever byte a packet carried.
constexpr int SeatToView(unsigned mask, unsigned ownMask) {
  return ((BitIndex(mask) - BitIndex(ownMask)) % 3 + 3) % 3;
}

// Who acts after view v: 0 -> 2 -> 1 -> 0.
constexpr int NextView(int view) { return (view + 2) % 3; }

struct CardSlot {
  CardValue value = 0;
  std::int16_t imageIndex = -1;  // -1: empty slot
};

struct PlayerSlot {
  std::string playerId;  // account name; view 0 holds the login name
  double roundScore = 0;
  std::uint8_t seatMask = 0;
  bool isLandlord = false;
  std::int16_t playAreaX = 0;
  std::int16_t playAreaY = 0;
  std::int16_t openHandY = 0;
  std::array<CardSlot, kMaxHand> cards{};
  std::int16_t cardCount = 0;
  std::int16_t settlementCode = 0;
};

struct RoundState {
  std::array<PlayerSlot, kSeats> slots{};

  bool roundInProgress = false;
  std::int32_t baseScore = 0;
  // Wide enough that no series of bombs wraps it: the table shows its true value.
  std::int64_t multiplier = 0;
  std::array<CardValue, 3> bottomCards{};
  bool bottomFaceDown = false;
  std::int16_t blindGrabView = 5;  // 5: nobody grabbed blind
  CardValue wildRankValue = -1;
  std::int32_t dealSecondValue = 0;  // bytes 12..15 of the deal, kept but not used
  std::int16_t wildCardCount = 0;
  std::array<CardValue, 4> wildCards{};
  std::int16_t offeredCall = 0;
  bool grabChoiceOpen = false;
  bool myCallTurn = false;
  bool callingClosed = false;
  std::int16_t clockSeconds = 0;
  std::int16_t defaultClockSeconds = 20;
  bool countdownIsPlayTurn = false;
  std::int16_t bubbleView = 0;
  std::int16_t handTop = 0;
  std::int16_t winnerView = -1;

  // Settlement amounts per view (written by settlement, cleared by the resets).
  std::array<double, kSeats> settlementAmount{};

  std::uint8_t ownMask() const { return slots[0].seatMask; }
  int viewOf(unsigned mask) const { return SeatToView(mask, ownMask()); }
};

}  // namespace velmora::client
