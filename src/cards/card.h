// The card model: one card is one signed 32-bit CardValue whose fields the
// server assigns. Bit layout, least significant byte first:
//
//   byte 0  bits 0..3  SuitBit 1, 2, 4, 8 (diamonds, clubs, hearts, spades;
//                      jokers carry 1, suit index 0)
//           bits 4..7  stood-for rank: 0 in a dealt card; in the wild-card
//                      records of a play, the RankValue a wild card stands for
//   byte 1             RankValue 3..17 (J 11, Q 12, K 13, A 14, 2 15,
//                      small joker 16, big joker 17)
//   byte 2  bits 0..3  wild mark: 1 = wild card
//   byte 3             CardId
//
// Fields are read as bytes of the two's-complement pattern, so a card whose
// CardId is 128 or more (a negative CardValue) still reads its true rank,
// suit and id.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::cards {

using CardValue = std::int32_t;
using RankValue = std::uint8_t;

inline constexpr RankValue kRankThree = 3;
inline constexpr RankValue kRankJack = 11;
inline constexpr RankValue kRankAce = 14;
inline constexpr RankValue kRankTwo = 15;
inline constexpr RankValue kSmallJoker = 16;
inline constexpr RankValue kBigJoker = 17;

inline constexpr int kMaxPlayCards = 20;  // a hand never holds more
inline constexpr int kMaxWildCards = 4;   // a round never has more

constexpr std::uint32_t Bits(CardValue v) { return static_cast<std::uint32_t>(v); }

constexpr RankValue RankOf(CardValue v) { return static_cast<RankValue>((Bits(v) >> 8) & 0xFF); }
constexpr std::uint8_t SuitBitOf(CardValue v) { return static_cast<std::uint8_t>(Bits(v) & 0x0F); }
constexpr RankValue StoodForOf(CardValue v) { return static_cast<RankValue>((Bits(v) >> 4) & 0x0F); }
constexpr bool IsWild(CardValue v) { return ((Bits(v) >> 16) & 0x0F) == 1; }
constexpr std::uint8_t CardIdOf(CardValue v) { return static_cast<std::uint8_t>(Bits(v) >> 24); }

// How many times x can be halved while it is greater than 1: 1 -> 0, 2 -> 1,
// 4 -> 2, 8 -> 3, and 0 -> 0. Also maps SeatMask codes to seat indices.
constexpr std::uint8_t BitIndex(std::uint32_t x) {
  std::uint8_t n = 0;
  while (x > 1) {
    x /= 2;
    ++n;
  }
  return n;
}

constexpr std::uint8_t SuitIndexOf(CardValue v) { return BitIndex(SuitBitOf(v)); }

// 3..63 for the 52 ordinary cards; 16 the small joker, 17 the big joker.
constexpr int PictureIndexOf(CardValue v) { return RankOf(v) + 16 * SuitIndexOf(v); }

// Hands are ordered by this key, highest first: wild cards lead, then ranks
// from the big joker down, suits breaking ties. CardId takes no part.
constexpr std::uint32_t OrderKey(CardValue v) { return Bits(v) & 0x00FFFFFF; }
constexpr std::uint32_t OrderKeyIgnoringWild(CardValue v) { return Bits(v) & 0x0000FFFF; }

// The rank a card counts as in a play: a wild card with a stood-for rank
// counts as that rank, every other card as its printed rank.
constexpr RankValue EffectiveRankOf(CardValue v) {
  return IsWild(v) && StoodForOf(v) != 0 ? StoodForOf(v) : RankOf(v);
}

constexpr CardValue WithStoodFor(CardValue v, RankValue rank) {
  return static_cast<CardValue>((Bits(v) & ~0xF0u) | ((static_cast<std::uint32_t>(rank) & 0x0F) << 4));
}

constexpr CardValue WithoutStoodFor(CardValue v) { return static_cast<CardValue>(Bits(v) & ~0xF0u); }

// Builds a dealt card (the server's job; tests use it too). suitIndex 0..3.
constexpr CardValue MakeCard(RankValue rank, std::uint8_t suitIndex, bool wild = false, std::uint8_t cardId = 0) {
  return static_cast<CardValue>((static_cast<std::uint32_t>(cardId) << 24) | (wild ? 0x10000u : 0u) |
                                (static_cast<std::uint32_t>(rank) << 8) | (1u << (suitIndex & 3)));
}

// True for a well-formed dealt card: rank 3..17, one suit bit (suit index 0
// for the jokers), wild mark 0 or 1 (never on a joker), no stood-for rank,
// unused bits clear.
constexpr bool IsDealtCard(CardValue v) {
  const RankValue rank = RankOf(v);
  const std::uint8_t suit = SuitBitOf(v);
  const std::uint32_t byte2 = (Bits(v) >> 16) & 0xFF;
  if (rank < kRankThree || rank > kBigJoker) return false;
  if (suit != 1 && suit != 2 && suit != 4 && suit != 8) return false;
  if (rank >= kSmallJoker && suit != 1) return false;
  if (byte2 > 1) return false;
  if (byte2 == 1 && rank > kRankTwo) return false;
  return StoodForOf(v) == 0;
}

// The name the table shows for a rank: "3".."10", "J", "Q", "K", "A", "2",
// "小王", "大王"; empty outside 3..17.
std::string_view RankName(int rank);

}  // namespace velmora::cards
