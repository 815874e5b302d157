// The bots' view of a play turn built from what the deciding seat may know at
// any table: its own hand, the play to beat and who made it, every card played
// so far, each seat's card count and who is the landlord. The server's bots,
// the client's auto-play and the arena all fill their PlayView through here,
// so a bot plays the same game wherever it sits.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "bots/policy.h"

namespace velmora::bots {

// Seats are named by how far after the deciding seat they play: 0 the seat
// itself, 1 the next to play, 2 the one after (who played just before it).
inline constexpr int kNoSeat = -1;
constexpr int SeatDistance(int from, int to, int seats = 3) { return ((to - from) % seats + seats) % seats; }

// A pass as every seat saw it, by table seat numbers: who passed, over whose
// play, how many cards that player held then, and the play passed over.
struct PassSeen {
  int seat = 0;
  int overSeat = 0;
  int overCards = 0;
  cards::LastPlay over;
};

// The passes of a round (later ones are dropped past kMaxPasses). They grow
// with the round and go with it: a table keeps no room for them between
// rounds, where a fixed array would cost every table its 96 passes.
class PassLog {
 public:
  void clear() {
    passes_.clear();
    passes_.shrink_to_fit();
  }
  void add(const PassSeen& pass) {
    if (passes_.size() < kMaxPasses) passes_.push_back(pass);
  }
  std::span<const PassSeen> passes() const { return passes_; }

 private:
  static constexpr std::size_t kMaxPasses = 96;
  std::vector<PassSeen> passes_;
};

struct SeatFacts {
  std::span<const CardValue> hand;
  cards::WildFacts wild;
  cards::LastPlay last;               // type None: the seat leads
  std::span<const CardValue> played;  // every card played in the round so far
  std::array<int, 3> cardCounts{};    // by distance
  int landlord = kNoSeat;             // by distance; kNoSeat while nobody is
  int lastOwner = kNoSeat;            // by distance: whose play is to beat
  // Only the searching bot reads these:
  int seat = 0;                         // the deciding seat's table number (for `passes`)
  std::span<const CardValue> bottom;    // the bottom cards once shown; empty before
  std::span<const PassSeen> passes;     // the round's passes so far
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
