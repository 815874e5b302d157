// The packed form in which the store keeps a round's record, and its
// expansion into the JSON document /api/round serves and `velmora --replay`
// plays. A record is written on every settlement and read only when a player
// asks for it, so it is kept small (about a tenth of its JSON text: a few
// hundred bytes, where the text filled most of a database page) and turned
// into text on the way out.
//
// Layout: the format byte, then fields in the document's order. Integers
// are zigzag varints (seven bits a byte, low first), texts a varint length
// and their bytes as given, lists a varint count. A card is one byte: its
// CardId (0..53) for the deck's card, 64 + CardId for that card with the
// wild mark, or 0xFF and the four bytes of any other value (low first). A
// played wild card is followed by a byte holding the rank it stood for.
//
//   format  flags (bit 0: abandoned)  table  protocol (0 call, 1 bid, 2 grab)
//   started_at  settled_at  wild_rank  wild_cards
//   3 x seat: account  nickname  title (format 2 on)  bot (0/1)  hand
//   bottom  landlord
//   calls: count, each seat, kind (index in kCallKinds, or 0xFF and the text), value
//   plays: count, each seat, type, cards
//   multiplier  base_score
//   settled:   3 x (coins_delta coins_after round_total multiplier doubling level)
//              facts (bit 0 spring, 1 anti_spring, 2 blind_grab)  soft_bombs  hard_bombs
//   abandoned: why
//
// Records of earlier servers were kept as their JSON text, which starts
// with '{': they are served as they are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cards/card.h"

namespace velmora::server {

// Format 1 had no titles; this server writes 2 and reads both.
inline constexpr std::uint8_t kPackedRecordFormat = 2;
inline constexpr std::array<std::string_view, 8> kCallKinds = {"call", "bid", "grab", "take", "dao", "la", "wo", "lei"};

// Appends to a packed record.
class RecordPacker {
 public:
  explicit RecordPacker(std::string& out) : out_(out) {}
  void byte(std::uint8_t b) { out_ += static_cast<char>(b); }
  void integer(std::int64_t v) {
    auto u = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
    count(u);
  }
  void count(std::uint64_t u) {
    while (u >= 0x80) {
      out_ += static_cast<char>((u & 0x7F) | 0x80);
      u >>= 7;
    }
    out_ += static_cast<char>(u);
  }
  void text(std::string_view v) {
    count(v.size());
    out_.append(v);
  }
  void card(cards::CardValue v);
  void cards(std::span<const cards::CardValue> values) {
    count(values.size());
    for (auto v : values) card(v);
  }
  // A played card: without its stood-for rank, which follows a wild card.
  void playedCard(cards::CardValue v) {
    const cards::CardValue dealt = cards::WithoutStoodFor(v);
    card(dealt);
    if (cards::IsWild(dealt)) byte(cards::StoodForOf(v));
  }

 private:
  std::string& out_;
};

// The JSON document of a stored record (packed, or the text of an earlier
// server), without its "id"; nothing when the record is damaged or of a
// format this server does not know.
std::optional<std::string> roundRecordDocument(std::string_view stored);

}  // namespace velmora::server
