#include "cards/classify.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace velmora::cards {
namespace {

int TotalCards(const RankCounts& counts) {
  int total = 0;
  for (int c : counts) total += c;
  return total;
}

// A card the engine can read: a printed rank 3..17, and a wild card never a
// joker (a wild card stands for 3..2 only).
bool IsReadableCard(CardValue v) {
  const RankValue rank = RankOf(v);
  if (rank < kRankThree || rank > kBigJoker) return false;
  return !IsWild(v) || rank <= kRankTwo;
}

Reading& StartRow(ReadingTable& table, ComboType type, int cardCount) {
  Reading& row = table.rows[static_cast<std::size_t>(table.count)];
  row.type = type;
  row.cardCount = static_cast<std::uint8_t>(cardCount);
  row.wildCount = 0;
  ++table.count;
  return row;
}

void AddWild(Reading& row, RankValue rank) {
  assert(row.wildCount < kMaxWildCards);
  row.wildRanks[row.wildCount] = rank;
  ++row.wildCount;
}

bool OccursIn(const Reading& row, int positions, int rank) {
  for (int p = 0; p < positions; ++p) {
    if (row.positionRanks[static_cast<std::size_t>(p)] == rank) return true;
  }
  return false;
}

// Two cards: the rocket, or a pair of one rank, a wild card joining the
// other card's rank when the ranks differ.
TypeMask ClassifyTwo(ComboType wanted, std::span<const CardValue> cards, const RankCounts& counts,
                     ReadingTable& table) {
  const RankValue first = RankOf(cards[0]);
  const RankValue second = RankOf(cards[1]);
  const int jokers = counts[kSmallJoker] + counts[kBigJoker];
  if (jokers == 2) {
    Reading& row = StartRow(table, ComboType::Rocket, 2);
    row.positionRanks[0] = first;
    row.positionRanks[1] = second;
    return TypeBit(ComboType::Rocket);
  }
  if (jokers == 1 || (wanted != ComboType::None && wanted != ComboType::Pair)) return 0;
  if (first == second) {
    Reading& row = StartRow(table, ComboType::Pair, 2);
    if (IsWild(cards[0])) {
      AddWild(row, first);
      if (IsWild(cards[1])) AddWild(row, second);
    }
    row.positionRanks[0] = first;
    row.positionRanks[1] = second;
    return TypeBit(ComboType::Pair);
  }
  if (counts[0] == 0) return 0;
  const RankValue rank = IsWild(cards[0]) ? second : first;
  Reading& row = StartRow(table, ComboType::Pair, 2);
  AddWild(row, rank);
  row.positionRanks[0] = rank;
  row.positionRanks[1] = rank;
  return TypeBit(ComboType::Pair);
}

// Four cards of one rank, wild cards filling in. Natural cards of a rank
// with all of the round's wild cards make a hard bomb of that rank, the wild
// cards standing for it (a reading added on purpose); four wild cards stand
// as themselves.
TypeMask ClassifyBomb(std::span<const CardValue> cards, const RankCounts& counts, const WildFacts& wild,
                      ReadingTable& table, bool& found) {
  int rank = 0;
  for (int r = kRankThree; r <= kRankTwo; ++r) {
    if (counts[0] + counts[static_cast<std::size_t>(r)] == 4) {
      rank = r;
      break;
    }
  }
  found = rank != 0;
  if (!found) return 0;
  const int wilds = counts[0];
  const bool soft = wilds > 0 && wilds != wild.wildCardCount;
  Reading& row = StartRow(table, soft ? ComboType::SoftBomb : ComboType::HardBomb, 4);
  if (wilds == 4 && !soft) {
    for (int i = 0; i < 4; ++i) {
      const RankValue own = RankOf(cards[static_cast<std::size_t>(i)]);
      AddWild(row, own);
      row.positionRanks[static_cast<std::size_t>(i)] = own;
    }
    return TypeBit(ComboType::HardBomb);
  }
  for (int i = 0; i < wilds; ++i) AddWild(row, static_cast<RankValue>(rank));
  for (int i = 0; i < 4; ++i) row.positionRanks[static_cast<std::size_t>(i)] = static_cast<RankValue>(rank);
  return soft ? TypeBit(ComboType::SoftBomb) : TypeBit(ComboType::HardBomb);
}

int FirstRankWithCount(const RankCounts& counts, int from, int to, int count) {
  for (int r = from; r <= to; ++r) {
    if (counts[static_cast<std::size_t>(r)] == count) return r;
  }
  return 0;
}

struct ChainSearch {
  ComboType type;
  int g;  // cards per chain rank
  int a;  // attachment cards per pass
  int k;  // attachments per chain rank
  int maxRank;
};

// The chain shapes a play of n cards may take; `searched` false when the
// shape's size condition fails.
ChainSearch ChainShape(ComboType type, int n, const RankCounts& counts, bool fourWildReading, bool& searched) {
  searched = false;
  switch (type) {
    case ComboType::Straight:
      searched = n >= 5 && n <= 12;
      return {type, 1, 0, 0, 14};
    case ComboType::PairStraight:
      searched = n % 2 == 0 && n >= 6;
      return {type, 2, 0, 0, 14};
    case ComboType::Triple:
      searched = n % 3 == 0;
      return {type, 3, 0, 0, n == 3 ? 15 : 14};
    case ComboType::TripleWithSingle:
      searched = n % 4 == 0;
      return {type, 3, 1, 1, n == 4 ? 15 : 14};
    case ComboType::FourWithTwo:
      // A natural pair or exactly two wild cards rule the shape out.
      searched = n == 6 && !fourWildReading &&
                 std::find(counts.begin(), counts.begin() + 16, 2) == counts.begin() + 16;
      return {type, 4, 1, 2, 15};
    default:
      return {type, 0, 0, 0, 0};
  }
}

// The chain search proper. `naturalRanks` has bit r set when counts[r] > 0
// (3..17); `total` is the number of cards counted.
bool SearchChains(ComboType type, int g, int a, int L, int maxRank, RankCounts& counts, std::uint32_t naturalRanks,
                  int total, ReadingTable& table) {
  if (g < 1 || a < 0 || L < 1 || maxRank > kRankTwo) return false;
  const RankCounts original = counts;

  // Without attachments a chain that succeeds holds every natural card, so
  // only starts whose chain spans all the natural ranks can succeed.
  int first = kRankThree;
  int last = maxRank - L + 1;
  if (a == 0 && naturalRanks != 0) {
    const int lowest = std::countr_zero(naturalRanks);
    const int highest = 31 - std::countl_zero(naturalRanks);
    first = std::max(first, highest - L + 1);
    last = std::min(last, lowest);
  }

  bool result = false;
  for (int start = first; start <= last; ++start) {
    if (table.count >= kMaxReadings) break;

    // The chain: each rank takes exactly g cards, wild cards covering gaps.
    // Checked on the counts first, so that failing starts cost no copy.
    int deficit = 0;
    bool ok = true;
    for (int r = start; r < start + L; ++r) {
      const int have = original[static_cast<std::size_t>(r)];
      if (have > g) {
        ok = false;
        break;
      }
      deficit += g - have;
    }
    if (!ok || deficit > original[0] || deficit > kMaxWildCards || g * L > kMaxPlayCards) continue;

    counts = original;
    counts[0] -= deficit;
    Reading& row = table.rows[static_cast<std::size_t>(table.count)];
    row.wildCount = 0;
    int pos = 0;
    for (int r = start; r < start + L; ++r) {
      for (int d = counts[static_cast<std::size_t>(r)]; d < g; ++d) AddWild(row, static_cast<RankValue>(r));
      counts[static_cast<std::size_t>(r)] = 0;
      for (int j = 0; j < g; ++j) row.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(r);
    }

    // Attachments: L passes, each taking a cards from every rank that still
    // has natural cards.
    for (int pass = 0; pass < L && a > 0 && ok; ++pass) {
      for (int m = kRankThree; m <= kBigJoker; ++m) {
        int& have = counts[static_cast<std::size_t>(m)];
        if (have <= 0) continue;
        have -= a;
        if (have < 0) {
          if (m >= kSmallJoker) break;
          const int deficit = -have;
          counts[0] -= deficit;
          if (counts[0] < 0 || row.wildCount + deficit > kMaxWildCards) break;
          for (int d = 0; d < deficit; ++d) AddWild(row, static_cast<RankValue>(m));
          have = 0;
        }
        if (pos + a > kMaxPlayCards) {
          ok = false;
          break;
        }
        for (int j = 0; j < a; ++j) row.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(m);
      }
    }
    if (!ok) continue;

    // Wild cards the chain did not need become attachments at the lowest
    // ranks not yet in the play (never a joker).
    const int step = a == 2 ? 2 : 1;
    while (original[0] > row.wildCount) {
      int free = 0;
      for (int r = kRankThree; r <= kRankTwo; ++r) {
        if (!OccursIn(row, pos, r)) {
          free = r;
          break;
        }
      }
      if (free == 0 || pos + step > kMaxPlayCards || row.wildCount + step > kMaxWildCards) {
        ok = false;
        break;
      }
      for (int j = 0; j < step; ++j) {
        AddWild(row, static_cast<RankValue>(free));
        row.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(free);
      }
    }
    // A reading must account for every card; only impossible decks (two of
    // one joker, five of a rank) could leave one over.
    if (!ok || pos != total) continue;

    row.type = type;
    row.cardCount = static_cast<std::uint8_t>(pos);
    ++table.count;
    if (table.count >= kMaxReadings) {
      counts = original;
      return false;
    }
    result = true;
  }
  counts = original;
  return result;
}

bool RunChainSearch(const ChainSearch& shape, int n, RankCounts& counts, std::uint32_t naturalRanks,
                    ReadingTable& table) {
  const int length = n / (shape.g + shape.a * shape.k);
  return SearchChains(shape.type, shape.g, shape.a, length, shape.maxRank, counts, naturalRanks, n, table);
}

}  // namespace

RankCounts RankCountsOf(std::span<const CardValue> cards) {
  RankCounts counts{};
  for (CardValue v : cards) {
    const RankValue rank = RankOf(v);
    if (IsWild(v)) {
      ++counts[0];
    } else if (rank >= kRankThree && rank <= kBigJoker) {
      ++counts[rank];
    }
  }
  return counts;
}

bool FindChainReadings(ComboType type, int g, int a, int L, int maxRank, RankCounts& counts,
                       ReadingTable& table) {
  std::uint32_t naturalRanks = 0;
  for (int r = kRankThree; r <= kBigJoker; ++r) {
    if (counts[static_cast<std::size_t>(r)] > 0) naturalRanks |= 1u << r;
  }
  return SearchChains(type, g, a, L, maxRank, counts, naturalRanks, TotalCards(counts), table);
}

TypeMask ClassifyPlay(ComboType wanted, std::span<const CardValue> cards, const WildFacts& wild,
                      ReadingTable& table) {
  table.count = 0;
  const int n = static_cast<int>(cards.size());
  if (n < 1 || n > kMaxPlayCards) return 0;
  RankCounts counts{};
  std::uint32_t naturalRanks = 0;
  for (CardValue v : cards) {
    if (!IsReadableCard(v)) return 0;
    const bool wildCard = IsWild(v);
    const RankValue rank = RankOf(v);
    ++counts[wildCard ? 0 : rank];
    naturalRanks |= wildCard ? 0u : 1u << rank;
  }
  if (counts[0] > kMaxWildCards) return 0;

  const bool any = wanted == ComboType::None;
  const RankValue w = wild.wildRank;
  // Wild cards can read as themselves only at a real wild rank.
  const bool wildRankKnown = w >= kRankThree && w <= kRankTwo;
  TypeMask mask = 0;
  bool fourWildReading = false;

  // Shapes decided by the number of cards.
  switch (n) {
    case 1:
      if (any || wanted == ComboType::Single) {
        Reading& row = StartRow(table, ComboType::Single, 1);
        row.positionRanks[0] = RankOf(cards[0]);
        if (IsWild(cards[0])) AddWild(row, RankOf(cards[0]));
        return TypeBit(ComboType::Single);
      }
      break;
    case 2: {
      const TypeMask pair = ClassifyTwo(wanted, cards, counts, table);
      if (pair != 0) return pair;
      break;
    }
    case 3:
      if (counts[0] == 3 && (any || wanted == ComboType::Triple)) {
        Reading& row = StartRow(table, ComboType::Triple, 3);
        for (int i = 0; i < 3; ++i) {
          const RankValue own = RankOf(cards[static_cast<std::size_t>(i)]);
          AddWild(row, own);
          row.positionRanks[static_cast<std::size_t>(i)] = own;
        }
        return TypeBit(ComboType::Triple);
      }
      break;
    case 4: {
      bool found = false;
      const TypeMask bomb = ClassifyBomb(cards, counts, wild, table, found);
      if (found) return bomb;
      break;
    }
    case 5:
      // Three wild cards read as themselves, with a natural pair.
      if ((any || wanted == ComboType::TripleWithPair) && counts[0] == 3 && wildRankKnown) {
        const int pairRank = FirstRankWithCount(counts, kRankThree, kRankTwo, 2);
        if (pairRank != 0) {
          Reading& row = StartRow(table, ComboType::TripleWithPair, 5);
          for (int i = 0; i < 3; ++i) {
            AddWild(row, w);
            row.positionRanks[static_cast<std::size_t>(i)] = w;
          }
          row.positionRanks[3] = static_cast<RankValue>(pairRank);
          row.positionRanks[4] = static_cast<RankValue>(pairRank);
          mask = TypeBit(ComboType::TripleWithPair);
        }
      }
      break;
    case 6:
      // Four wild cards read as themselves, with two different singles.
      if ((any || wanted == ComboType::FourWithTwo) && counts[0] == 4 && wildRankKnown) {
        const int r1 = FirstRankWithCount(counts, kRankThree, kBigJoker, 1);
        const int r2 = r1 == 0 ? 0 : FirstRankWithCount(counts, r1 + 1, kBigJoker, 1);
        if (r2 != 0) {
          Reading& row = StartRow(table, ComboType::FourWithTwo, 6);
          for (int i = 0; i < 4; ++i) {
            AddWild(row, w);
            row.positionRanks[static_cast<std::size_t>(i)] = w;
          }
          row.positionRanks[4] = static_cast<RankValue>(r1);
          row.positionRanks[5] = static_cast<RankValue>(r2);
          mask = TypeBit(ComboType::FourWithTwo);
          fourWildReading = true;
        }
      }
      break;
    default:
      break;
  }

  // Chain search.
  if (any) {
    static constexpr ComboType kOrder[] = {ComboType::FourWithTwo, ComboType::TripleWithSingle, ComboType::Triple,
                                           ComboType::PairStraight, ComboType::Straight};
    for (ComboType type : kOrder) {
      bool searched = false;
      const ChainSearch shape = ChainShape(type, n, counts, fourWildReading, searched);
      if (!searched) continue;
      if (table.count >= kMaxReadings) return 0;
      if (RunChainSearch(shape, n, counts, naturalRanks, table)) mask |= TypeBit(type);
    }
    return mask;
  }
  bool searched = false;
  const ChainSearch shape = ChainShape(wanted, n, counts, fourWildReading, searched);
  if (searched && RunChainSearch(shape, n, counts, naturalRanks, table)) mask = TypeBit(wanted);
  return mask;
}

int MatchPlay(ComboType claimed, std::span<const CardValue> played, const WildFacts& wild, ReadingTable& table) {
  table.count = 0;
  const int n = static_cast<int>(played.size());
  if (claimed == ComboType::None || n < 1 || n > kMaxPlayCards) return -1;

  // Classify as the client does: natural cards first, then wild cards,
  // without their stood-for ranks.
  std::array<CardValue, kMaxPlayCards> ordered{};
  std::array<RankValue, kMaxPlayCards> effective{};
  int k = 0;
  for (CardValue v : played) {
    if (!IsWild(v)) ordered[static_cast<std::size_t>(k++)] = v;
  }
  for (CardValue v : played) {
    if (IsWild(v)) ordered[static_cast<std::size_t>(k++)] = WithoutStoodFor(v);
  }
  for (int i = 0; i < n; ++i) effective[static_cast<std::size_t>(i)] = EffectiveRankOf(played[static_cast<std::size_t>(i)]);
  std::sort(effective.begin(), effective.begin() + n);

  if (!HasType(ClassifyPlay(claimed, std::span(ordered.data(), static_cast<std::size_t>(n)), wild, table), claimed)) {
    return -1;
  }
  for (int row = 0; row < table.count; ++row) {
    const Reading& reading = table.rows[static_cast<std::size_t>(row)];
    if (reading.type != claimed || reading.cardCount != n) continue;
    std::array<RankValue, kMaxPlayCards> positions = reading.positionRanks;
    std::sort(positions.begin(), positions.begin() + n);
    if (std::equal(positions.begin(), positions.begin() + n, effective.begin())) return row;
  }
  return -1;
}

}  // namespace velmora::cards
