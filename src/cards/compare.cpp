/*
 * Decides whether one play beats another from the effective ranks of its cards. CanBeat sorts
 * copies of both rank lists highest first and compares them by type; MayPlayOver feeds it a
 * Reading against a LastPlay, which LastPlayOf builds from a reading.
 */
#include "cards/compare.h"

#include <algorithm>
#include <utility>

namespace velmora::cards {
namespace {

// The rank held `size` times that decides a triple or a four with
// attachments: the first (highest) such run in descending order, else the
// first rank.
RankValue KeyRank(const std::array<RankValue, kMaxPlayCards>& ranks, int n, int size) {
  // Scans the descending list for the first window of `size` equal ranks: for 9,9,9,K sorted as
  // K,9,9,9 the window at 0 fails and the one at 1 returns 9.
  for (int i = 0; i + size - 1 < n; ++i) {
    if (ranks[static_cast<std::size_t>(i)] == ranks[static_cast<std::size_t>(i + size - 1)]) {
      return ranks[static_cast<std::size_t>(i)];
    }
  }
  return ranks[0];
}

}  // namespace

// A plain exchange sort; the lists hold at most 20 ranks.
void SortRanksDescending(std::span<RankValue> ranks) {
  const std::size_t n = ranks.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (ranks[i] < ranks[j]) std::swap(ranks[i], ranks[j]);
    }
  }
}

bool CanBeat(std::span<const RankValue> mine, ComboType myType, std::span<const RankValue> last,
             ComboType lastType) {
  const int n = static_cast<int>(mine.size());
  const int m = static_cast<int>(last.size());
  if (n < 1 || m < 1 || n > kMaxPlayCards || m > kMaxPlayCards) return false;
  // A code no play has (from a corrupt packet) never beats and is never
  // beaten.
  if (Code(myType) > kComboTypeCount || Code(lastType) > kComboTypeCount) return false;

  // Across types only a bomb or the rocket wins, and only with the higher code: a hard bomb (11)
  // beats a soft bomb (10), a pair never beats a bomb.
  if (myType != lastType) {
    return (IsBomb(lastType) || IsBomb(myType)) && Code(myType) > Code(lastType);
  }
  if (n != m) return false;
  // Excludes None and the rocket, so two rockets never beat each other.
  if (Code(myType) < Code(ComboType::Single) || Code(myType) > Code(ComboType::HardBomb)) return false;

  std::array<RankValue, kMaxPlayCards> a{};
  std::array<RankValue, kMaxPlayCards> b{};
  std::copy(mine.begin(), mine.end(), a.begin());
  std::copy(last.begin(), last.end(), b.begin());
  SortRanksDescending(std::span(a.data(), static_cast<std::size_t>(n)));
  SortRanksDescending(std::span(b.data(), static_cast<std::size_t>(m)));

  switch (myType) {
    case ComboType::TripleWithSingle:
    case ComboType::TripleWithPair:
      return KeyRank(a, n, 3) > KeyRank(b, m, 3);
    case ComboType::FourWithTwo:
    case ComboType::FourWithTwoPairs:
      return KeyRank(a, n, 4) > KeyRank(b, m, 4);
    // Singles, pairs, straights, plain triples and bombs compare by their highest rank.
    default:
      return a[0] > b[0];
  }
}

bool MayPlayOver(const Reading& mine, const LastPlay& last) {
  if (last.type == ComboType::None) return true;
  // A count outside 0..20 is clamped before it sizes the span.
  const int lastCount = std::clamp(last.count, 0, kMaxPlayCards);
  return CanBeat(std::span(mine.positionRanks.data(), mine.cardCount), mine.type,
                 std::span(last.ranks.data(), static_cast<std::size_t>(lastCount)), last.type);
}

LastPlay LastPlayOf(const Reading& reading) {
  LastPlay last;
  last.type = reading.type;
  last.count = reading.cardCount;
  last.ranks = reading.positionRanks;
  return last;
}

}  // namespace velmora::cards
