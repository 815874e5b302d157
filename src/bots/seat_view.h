// The bots' view of a play turn built from what the deciding seat may know at
// any table: its own hand, the play to beat and who made it, every card played
// so far, each seat's card count and who is the landlord. The server's bots,
// the client's auto-play and the arena all fill their PlayView through here,
// so a bot plays the same game wherever it sits.
#pragma once

#include <array>
#include <span>

#include "bots/policy.h"

namespace velmora::bots {

// Seats are named by how far after the deciding seat they play: 0 the seat
// itself, 1 the next to play, 2 the one after (who played just before it).
inline constexpr int kNoSeat = -1;
constexpr int SeatDistance(int from, int to, int seats = 3) { return ((to - from) % seats + seats) % seats; }

struct SeatFacts {
  std::span<const CardValue> hand;
  cards::WildFacts wild;
  cards::LastPlay last;               // type None: the seat leads
  std::span<const CardValue> played;  // every card played in the round so far
  std::array<int, 3> cardCounts{};    // by distance
  int landlord = kNoSeat;             // by distance; kNoSeat while nobody is
  int lastOwner = kNoSeat;            // by distance: whose play is to beat
};

PlayView ViewAtTurn(const SeatFacts& facts);

// Every card played in a round, as dealt (a wild card without the rank it
// stood for), in fixed storage: a table keeps one per round.
class PlayedCards {
 public:
  void clear() { count_ = 0; }
  void add(std::span<const CardValue> cards);
  std::span<const CardValue> cards() const { return {cards_.data(), static_cast<std::size_t>(count_)}; }

 private:
  static constexpr int kDeckCards = 54;
  std::array<CardValue, kDeckCards> cards_{};
  int count_ = 0;
};

}  // namespace velmora::bots
