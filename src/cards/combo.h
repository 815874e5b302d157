// Combination codes, the masks over them and the records the engine fills:
// Reading (one way of reading played cards), ReadingTable (every reading of
// one play, in the order they were found) and LastPlay (the play to beat).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "cards/card.h"

namespace velmora::cards {

// Codes 1..12 travel in play packets (byte 18); keep the numbers.
enum class ComboType : std::uint8_t {
  None = 0,  // as LastPlay's type: a free lead; as a wanted type: any type
  Single = 1,
  Pair = 2,
  Straight = 3,
  PairStraight = 4,
  Triple = 5,            // one triple or a chain of triples, no attachments
  TripleWithSingle = 6,  // triples (chain) each with one single card
  TripleWithPair = 7,
  FourWithTwo = 8,
  FourWithTwoPairs = 9,
  SoftBomb = 10,  // four of a rank made with wild cards
  HardBomb = 11,
  Rocket = 12,
};

inline constexpr int kComboTypeCount = 12;

constexpr int Code(ComboType t) { return static_cast<int>(t); }

// A packet byte as a ComboType; nullopt for anything outside 0..12.
constexpr std::optional<ComboType> ComboTypeFromCode(int code) {
  if (code < 0 || code > kComboTypeCount) return std::nullopt;
  return static_cast<ComboType>(code);
}

constexpr bool IsBomb(ComboType t) { return Code(t) >= Code(ComboType::SoftBomb); }

// TypeMask: bit t-1 set when the cards can be played as ComboType t; 0 means
// not a legal play.
using TypeMask = std::uint16_t;

constexpr TypeMask PowerOfTwo(int n) { return static_cast<TypeMask>(1u << n); }
constexpr TypeMask TypeBit(ComboType t) { return t == ComboType::None ? 0 : PowerOfTwo(Code(t) - 1); }
constexpr bool HasType(TypeMask mask, ComboType t) { return (mask & TypeBit(t)) != 0; }

// Index 0 counts wild cards, 3..17 the natural cards of each rank; 1 and 2
// stay 0.
using RankCounts = std::array<int, 18>;

// One way of reading played cards. The same record serves as a hint.
struct Reading {
  ComboType type = ComboType::None;
  // The rank each wild card stands for, in the order the engine assigned
  // them; wildCount of them were written by the engine.
  std::array<RankValue, kMaxWildCards> wildRanks{};
  // The rank of each position of the play in reading order; cardCount of
  // them are meaningful.
  std::array<RankValue, kMaxPlayCards> positionRanks{};
  std::uint8_t cardCount = 0;
  std::uint8_t wildCount = 0;
};

inline constexpr int kMaxReadings = 10;

// Filled by ClassifyPlay. Rows are overwritten, never cleared: only rows
// 0..count-1 belong to the last classification.
struct ReadingTable {
  std::array<Reading, kMaxReadings> rows{};
  int count = 0;
};

// The round's wild facts, received with the deal.
struct WildFacts {
  RankValue wildRank = 0;  // RankValue of WildRankValue: where wild cards read as themselves
  int wildCardCount = 0;   // 0..4; 0 = a round without wild cards
};

constexpr WildFacts WildFactsFromDeal(CardValue wildRankValue, int wildCardCount) {
  return WildFacts{RankOf(wildRankValue), wildCardCount};
}

// The play to beat. type None = a free lead (nothing to beat).
struct LastPlay {
  ComboType type = ComboType::None;
  int count = 0;                                  // 0..20
  std::array<RankValue, kMaxPlayCards> ranks{};  // effective rank of each card
};

}  // namespace velmora::cards
