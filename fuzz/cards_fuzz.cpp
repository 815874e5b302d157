// Feeds arbitrary card sets, wild facts and plays to the rules engine and
// checks what must hold for every input: no undefined behaviour, bounded
// tables, and readings and hints that account for the cards they were given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cards/rules.h"

namespace {

using namespace velmora::cards;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

// Half the inputs are raw 32-bit values (anything a packet could carry), the
// other half well-formed cards, so that deep paths are reached too.
CardValue NextCard(Input& in, bool raw) {
  if (raw) return static_cast<CardValue>(in.Word());
  const std::uint8_t b = in.Byte();
  const std::uint8_t rank = static_cast<std::uint8_t>(3 + in.Byte() % 15);
  const bool wild = (b & 0x80) != 0 && rank <= 15;
  return MakeCard(rank, rank >= 16 ? 0 : (b & 3), wild, in.Byte());
}

void CheckReading(const Reading& r, const CardValue* cards, int n) {
  Require(r.cardCount == n);
  Require(r.wildCount <= kMaxWildCards);
  Require(Code(r.type) >= 1 && Code(r.type) <= kComboTypeCount);
  // Every natural card sits at its own rank; the remaining positions, one
  // per wild card, are ranks 3..2.
  int positions[18] = {};
  for (int p = 0; p < n; ++p) {
    const int rank = r.positionRanks[static_cast<std::size_t>(p)];
    Require(rank >= 3 && rank <= 17);
    ++positions[rank];
  }
  int wild = 0;
  for (int i = 0; i < n; ++i) {
    if (IsWild(cards[i])) {
      ++wild;
    } else {
      Require(positions[RankOf(cards[i])]-- > 0);
    }
  }
  int left = 0;
  for (int rank = 3; rank <= 17; ++rank) {
    Require(positions[rank] >= 0);
    if (rank >= 16) Require(positions[rank] == 0);
    left += positions[rank];
  }
  Require(left == wild);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool raw = (flags & 1) != 0;
  WildFacts wild;
  wild.wildRank = (flags & 2) ? in.Byte() : static_cast<RankValue>(3 + in.Byte() % 13);
  wild.wildCardCount = (flags & 4) ? static_cast<std::int8_t>(in.Byte()) : in.Byte() % 5;
  const int wantedCode = in.Byte();
  const auto wanted = static_cast<ComboType>(wantedCode % 16);  // also codes no play has
  const int n = in.Byte() % 24;  // up to 23: also lists longer than any hand

  CardValue cards[24] = {};
  for (int i = 0; i < n; ++i) cards[i] = NextCard(in, raw);

  // Classification.
  ReadingTable table;
  const TypeMask mask = ClassifyPlay(wanted, std::span<const CardValue>(cards, static_cast<std::size_t>(n)), wild, table);
  Require(table.count >= 0 && table.count <= kMaxReadings);
  for (int i = 0; i < table.count; ++i) {
    const Reading& r = table.rows[static_cast<std::size_t>(i)];
    CheckReading(r, cards, n);
    if (table.count < kMaxReadings) Require(HasType(mask, r.type));
    const auto ranks = std::span<const RankValue>(r.positionRanks.data(), r.cardCount);
    Require(!CanBeat(ranks, r.type, ranks, r.type));
  }

  // The server's judge on the same cards with arbitrary stood-for ranks.
  if (n > 0 && n <= kMaxPlayCards) {
    CardValue played[kMaxPlayCards];
    for (int i = 0; i < n; ++i) played[i] = IsWild(cards[i]) ? WithStoodFor(cards[i], in.Byte() & 0x0F) : cards[i];
    const int row = MatchPlay(wanted, std::span<const CardValue>(played, static_cast<std::size_t>(n)), wild, table);
    Require(row >= -1 && row < table.count);
  }

  // CanBeat on arbitrary rank lists and types.
  RankValue a[24], b[24];
  const int na = in.Byte() % 24, nb = in.Byte() % 24;
  for (int i = 0; i < na; ++i) a[i] = in.Byte();
  for (int i = 0; i < nb; ++i) b[i] = in.Byte();
  const auto typeA = static_cast<ComboType>(in.Byte() % 16);
  const auto typeB = static_cast<ComboType>(in.Byte() % 16);
  CanBeat(std::span<const RankValue>(a, static_cast<std::size_t>(na)), typeA,
          std::span<const RankValue>(b, static_cast<std::size_t>(nb)), typeB);

  // Hints: the cards as a hand against a play from the input, or against
  // one of the readings found above.
  LastPlay last;
  if (table.count > 0 && (flags & 8)) {
    last = LastPlayOf(table.rows[static_cast<std::size_t>(in.Byte() % table.count)]);
  } else {
    last.type = static_cast<ComboType>(in.Byte() % 16);
    last.count = static_cast<std::int8_t>(in.Byte());
    for (int i = 0; i < kMaxPlayCards; ++i) last.ranks[static_cast<std::size_t>(i)] = in.Byte();
  }
  HintTable hints;
  BuildHints(last, std::span<const CardValue>(cards, static_cast<std::size_t>(n)), wild.wildRank, hints);
  Require(hints.count >= 0 && hints.count <= kHintLimit + 1);
  const bool wellFormedHand = !raw && n <= kMaxPlayCards;
  for (int h = 0; h < hints.count; ++h) {
    const Reading& hint = hints.rows[static_cast<std::size_t>(h)];
    Require(hint.cardCount >= 1 && hint.cardCount <= kMaxPlayCards && hint.wildCount <= kMaxWildCards);
    int slots[kMaxPlayCards];
    const int picked = PickHintCards(hint, std::span<const CardValue>(cards, static_cast<std::size_t>(n)), slots);
    // A hint is made of the hand's own cards.
    if (wellFormedHand) Require(picked == hint.cardCount);
    for (int k = 0; k < picked; ++k) Require(slots[k] >= 0 && slots[k] < n);
  }
  return 0;
}
