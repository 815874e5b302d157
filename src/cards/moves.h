// The move generator: every distinct legal play of a hand, for a free lead or
// as an answer to the play on the table, written into a caller-owned buffer.
//
//   static thread_local std::array<Move, kMaxMoves> moves;  // 256 KiB
//   int n = GenerateMoves(hand, wild, last, moves);   // n <= kMaxMoves
//   Reading r = ReadingOf(moves[i]);                   // as ClassifyPlay reads it
//   std::array<CardValue, kMaxPlayCards> cards;
//   int k = CardsOfMove(moves[i], hand, cards);        // position order, wild
//                                                      // cards with their stood-for rank
//
// A move is a set of cards counted by rank (natural cards per rank, and how
// many wild cards) together with one reading of them. Plays that differ only
// in suits are one move; the same ranks made with a different number of wild
// cards are different moves; cards the engine reads in two ways are two
// moves. The set agrees with ClassifyPlay and CanBeat over every sub-multiset
// of the hand; tests/cards/moves_test.cpp proves it on seeded hands.
//
// Wild cards in the hand are taken to carry the round's wild rank as their
// printed rank, as every deal does.
#pragma once

#include <cstdint>
#include <span>

#include "cards/card.h"
#include "cards/combo.h"

namespace velmora::cards {

// How a move's reading is laid out; almost every move is a chain reading
// (chain ranks, then attachments, then spare wild cards at free ranks).
enum class MoveForm : std::uint8_t {
  Chain = 0,
  OwnRankPair = 1,  // a natural card of the wild rank with a wild card: no wild ranks recorded
  FourWildWithTwo = 2,  // four wild cards as themselves with two singles
};

struct Move {
  ComboType type = ComboType::None;
  // The first chain rank: the rank of a single, pair, triple or bomb, the
  // lowest rank of a chain, the wild rank for plays of wild cards read as
  // themselves, 16 for the rocket.
  RankValue start = 0;
  std::uint8_t length = 0;  // chain ranks (1 for anything but a chain)
  std::uint8_t cardCount = 0;
  std::uint8_t wildCount = 0;  // wild cards the move uses
  MoveForm form = MoveForm::Chain;
  std::uint16_t unused = 0;
  // Natural cards used, four bits per rank: rank r at bits 4(r-3)..4(r-3)+3.
  std::uint64_t naturals = 0;

  int NaturalsOf(int rank) const { return static_cast<int>((naturals >> (4 * (rank - kRankThree))) & 0xF); }
  friend bool operator==(const Move&, const Move&) = default;
};

static_assert(sizeof(Move) == 16);

constexpr std::uint64_t NaturalBits(int rank, int count) {
  return static_cast<std::uint64_t>(count) << (4 * (rank - kRankThree));
}

// Room for every lead of any hand we have met: a random search over 200,000
// dense 20-card hands with four wild cards found at most 6,861 moves. A
// caller's buffer may be smaller; GenerateMoves still returns the full count.
inline constexpr int kMaxMoves = 16384;

// Every legal play of `hand` (at most 20 cards, at most four wild cards) over
// `last`; a free lead when last.type is None. Writes at most out.size() moves
// and returns how many there are in all (more than out.size() means the list
// was cut short). A hand outside those limits has no moves. Does not allocate.
int GenerateMoves(std::span<const CardValue> hand, const WildFacts& wild, const LastPlay& last,
                  std::span<Move> out);

// The same from counts (index 0 the wild cards, 3..17 the natural cards),
// for callers that keep a hand as counts; wild cards read as themselves at
// wild.wildRank. The counts may hold more than 20 cards (every card a player
// has not seen yet, say): each play still has at most 20. A rank above four
// cards (a joker above one) or more than four wild cards gives no moves.
int GenerateMoves(const RankCounts& counts, const WildFacts& wild, const LastPlay& last, std::span<Move> out);

// Whether GenerateMoves(counts, ...) would find any move; stops at the first,
// which it writes to `first` when given (answers come same type first, then
// bombs, then the rocket).
bool HasMove(const RankCounts& counts, const WildFacts& wild, const LastPlay& last, Move* first = nullptr);

// The reading ClassifyPlay gives these cards for this move.
Reading ReadingOf(const Move& move);

// The rank CanBeat compares for this move's type.
int KeyRankOf(const Move& move);

// The cards of `hand` the move uses, in the reading's position order; a wild
// card carries the rank it stands for (WithStoodFor). Returns the number of
// cards written, 0 when the hand cannot supply the move.
int CardsOfMove(const Move& move, std::span<const CardValue> hand, std::span<CardValue> out);

// Removes the move's cards from counts (the caller knows they are held).
void RemoveMove(const Move& move, RankCounts& counts);

}  // namespace velmora::cards
