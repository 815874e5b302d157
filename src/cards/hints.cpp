#include "cards/hints.h"

#include <algorithm>

#include "cards/classify.h"

namespace velmora::cards {
namespace {

// Cards per chain rank of the play to beat.
int GroupSize(ComboType type) {
  switch (type) {
    case ComboType::Single:
    case ComboType::Straight:
      return 1;
    case ComboType::Pair:
    case ComboType::PairStraight:
    case ComboType::Rocket:
      return 2;
    case ComboType::Triple:
    case ComboType::TripleWithSingle:
    case ComboType::TripleWithPair:
      return 3;
    default:
      return 4;
  }
}

struct SameTypeShape {
  int a;  // attachment size
  int k;  // attachments per chain rank
  int maxRank;
};

// How a same-type hint is searched; maxRank 0 means no same-type search.
SameTypeShape SameTypeShapeOf(ComboType type, int lastCount) {
  switch (type) {
    case ComboType::Single:
      return {0, 0, kBigJoker};
    case ComboType::Pair:
      return {0, 0, kRankTwo};
    case ComboType::Straight:
    case ComboType::PairStraight:
      return {0, 0, kRankAce};
    case ComboType::Triple:
      return {0, 0, lastCount == 3 ? kRankTwo : kRankAce};
    case ComboType::TripleWithSingle:
      return {1, 1, lastCount == 4 ? kRankTwo : kRankAce};
    case ComboType::FourWithTwo:
      return {1, 2, kRankTwo};
    case ComboType::SoftBomb:
    case ComboType::HardBomb:
      return {0, 0, kRankTwo};
    default:
      return {0, 0, 0};
  }
}

// One above the lowest rank held exactly g times in the play to beat.
int FirstStart(const LastPlay& last, int lastCount, int g) {
  std::array<int, 18> held{};
  for (int i = 0; i < lastCount; ++i) {
    const RankValue r = last.ranks[static_cast<std::size_t>(i)];
    if (r >= kRankThree && r <= kBigJoker) ++held[r];
  }
  for (int r = kRankThree; r <= kBigJoker; ++r) {
    if (held[static_cast<std::size_t>(r)] == g) return r + 1;
  }
  return 0;
}

bool TryChain(ComboType type, int g, int L, int s, RankValue wildRank, RankCounts& counts, Reading& hint,
              std::array<bool, 18>& marked, int& pos, int& selfWilds) {
  for (int r = s; r < s + L; ++r) {
    int& have = counts[static_cast<std::size_t>(r)];
    // A group of exactly as many wild cards as it needs, of the wild rank
    // itself, is played as those cards.
    if (L == 1 && counts[0] == g && r == wildRank && wildRank <= kRankTwo) {
      // The cards raised are the natural ones of the rank first.
      selfWilds = g - std::min(have, g);
      have = counts[0];
      counts[0] = 0;
    }
    if (L == 1 && have == 0) return false;
    have -= g;
    if (have >= 0) {
      if (type == ComboType::SoftBomb && have == 0) return false;
    } else {
      if (type == ComboType::HardBomb) return false;
      const int deficit = -have;
      counts[0] -= deficit;
      if (counts[0] < 0 || hint.wildCount + deficit > kMaxWildCards) return false;
      for (int d = 0; d < deficit; ++d) hint.wildRanks[hint.wildCount++] = static_cast<RankValue>(r);
      have = 0;
    }
    // An attachment of a chain rank would make the play a bomb or nothing
    // (4 4 4 + 4, 6 6 6 7 7 7 + 6): the rank is closed to attachments even
    // when natural cards of it stay in the hand.
    marked[static_cast<std::size_t>(r)] = true;
    if (pos + g > kMaxPlayCards) return false;
    for (int j = 0; j < g; ++j) hint.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(r);
  }
  return true;
}

// Single attachments: natural cards of ranks not yet marked, lowest first,
// then wild cards at the lowest unmarked ranks.
bool TryAttachments(int n, RankCounts& counts, Reading& hint, std::array<bool, 18>& marked, int& pos) {
  for (int m = kRankThree; m <= kBigJoker && pos < n; ++m) {
    if (!marked[static_cast<std::size_t>(m)] && counts[static_cast<std::size_t>(m)] > 0) {
      marked[static_cast<std::size_t>(m)] = true;
      --counts[static_cast<std::size_t>(m)];
      hint.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(m);
    }
  }
  if (counts[0] + pos < n) return false;
  while (pos < n) {
    int m = kRankThree;
    while (m <= kBigJoker && marked[static_cast<std::size_t>(m)]) ++m;
    if (m > kBigJoker || hint.wildCount >= kMaxWildCards) return false;
    marked[static_cast<std::size_t>(m)] = true;
    --counts[0];
    hint.wildRanks[hint.wildCount++] = static_cast<RankValue>(m);
    hint.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(m);
  }
  return true;
}

// Whether the judge reads the hint's cards as the hint's type. The filter is
// ours: without it a hint could raise cards the play button then refuses.
// Two shapes
// the search can build read otherwise: four cards of which the wild cards
// and one rank's natural cards make four are a bomb only (three wild cards
// beside a single, a triple with a wild card as its single), and six cards
// with exactly two wild cards, a natural pair among them, or four wild cards
// that do not stand as themselves are never four with two. `selfWilds` wild
// cards are raised at the wild rank with no wild rank recorded (a group of
// the wild rank played as those cards).
bool JudgedAsItsType(const Reading& hint, int selfWilds, RankValue wildRank) {
  const int wilds = hint.wildCount + selfWilds;
  std::array<int, 18> naturals{};
  for (int p = 0; p < hint.cardCount; ++p) ++naturals[hint.positionRanks[static_cast<std::size_t>(p)]];
  for (int w = 0; w < hint.wildCount; ++w) --naturals[hint.wildRanks[static_cast<std::size_t>(w)]];
  if (selfWilds > 0) naturals[wildRank] -= selfWilds;
  const int mostOfOneRank = *std::max_element(naturals.begin() + kRankThree, naturals.begin() + kRankTwo + 1);
  if (hint.cardCount == 4 && !IsBomb(hint.type) && wilds + mostOfOneRank == 4) return false;
  if (hint.type == ComboType::FourWithTwo) {
    if (wilds == 2 || std::find(naturals.begin(), naturals.end(), 2) != naturals.end()) return false;
    if (wilds == 4 && selfWilds != 4) return false;
  }
  return true;
}

int TotalCards(const RankCounts& counts) {
  int total = 0;
  for (int c : counts) total += c;
  return total;
}

}  // namespace

void FindHints(ComboType type, int n, int g, int a, int L, int start, int maxRank, RankCounts& counts,
               RankValue wildRank, HintTable& out) {
  if (n < 1 || n > kMaxPlayCards || g < 1 || L < 1 || g * L > n || a < 0 || a > 1) return;
  if (TotalCards(counts) < n) return;
  const int first = std::max(start, static_cast<int>(kRankThree));
  const int last = std::min(maxRank, static_cast<int>(kBigJoker)) - L + 1;
  const RankCounts original = counts;
  for (int s = first; s <= last; ++s) {
    counts = original;
    Reading hint;
    hint.type = type;
    std::array<bool, 18> marked{};
    int pos = 0;
    int selfWilds = 0;
    bool complete = TryChain(type, g, L, s, wildRank, counts, hint, marked, pos, selfWilds) && pos == g * L;
    if (complete && a == 1) complete = TryAttachments(n, counts, hint, marked, pos);
    if (!complete) continue;
    hint.cardCount = static_cast<std::uint8_t>(pos);
    if (!JudgedAsItsType(hint, selfWilds, wildRank)) continue;
    if (out.count > kHintLimit - 1) break;
    out.rows[static_cast<std::size_t>(out.count++)] = hint;
  }
  counts = original;
}

void BuildHints(const LastPlay& last, std::span<const CardValue> hand, RankValue wildRank, HintTable& out) {
  out.count = 0;
  if (last.type == ComboType::None || hand.size() > static_cast<std::size_t>(kMaxPlayCards)) return;
  RankCounts counts = RankCountsOf(hand);
  if (counts[0] > kMaxWildCards) return;
  const int lastType = Code(last.type);
  const int lastCount = std::clamp(last.count, 0, kMaxPlayCards);
  const int g = GroupSize(last.type);

  if (lastType <= Code(ComboType::HardBomb)) {
    const SameTypeShape shape = SameTypeShapeOf(last.type, lastCount);
    const int length = lastCount / (g + shape.a * shape.k);
    const int start = FirstStart(last, lastCount, g);
    // start 0: the play to beat has no group of its size (malformed).
    if (shape.maxRank != 0 && start != 0) {
      FindHints(last.type, lastCount, g, shape.a, length, start, shape.maxRank, counts, wildRank, out);
    }
  }
  if (lastType < Code(ComboType::SoftBomb)) FindHints(ComboType::SoftBomb, 4, 4, 0, 1, 3, 15, counts, wildRank, out);
  if (lastType <= Code(ComboType::SoftBomb)) FindHints(ComboType::HardBomb, 4, 4, 0, 1, 3, 15, counts, wildRank, out);
  if (lastType <= Code(ComboType::HardBomb) && counts[kSmallJoker] > 0 && counts[kBigJoker] > 0) {
    Reading& rocket = out.rows[static_cast<std::size_t>(out.count++)];
    rocket.type = ComboType::Rocket;
    rocket.positionRanks[0] = kSmallJoker;
    rocket.positionRanks[1] = kBigJoker;
    rocket.cardCount = 2;
    rocket.wildCount = 0;
  }
}

int PickHintCards(const Reading& hint, std::span<const CardValue> hand, std::span<int> slots) {
  std::array<bool, kMaxPlayCards> taken{};
  const int handSize = std::min(static_cast<int>(hand.size()), kMaxPlayCards);
  const int wanted = std::min(static_cast<int>(hint.cardCount), static_cast<int>(slots.size()));
  auto firstFree = [&](auto fits) {
    for (int k = 0; k < handSize; ++k) {
      if (!taken[static_cast<std::size_t>(k)] && fits(hand[static_cast<std::size_t>(k)])) return k;
    }
    return -1;
  };
  int written = 0;
  for (int j = 0; j < wanted; ++j) {
    const RankValue rank = hint.positionRanks[static_cast<std::size_t>(j)];
    // Natural cards first: a wild card printed with the rank is kept for the
    // positions only a wild card can fill.
    int pick = firstFree([rank](CardValue v) { return !IsWild(v) && RankOf(v) == rank; });
    if (pick < 0) pick = firstFree([](CardValue v) { return IsWild(v); });
    if (pick < 0) continue;
    taken[static_cast<std::size_t>(pick)] = true;
    slots[static_cast<std::size_t>(written++)] = pick;
  }
  return written;
}

}  // namespace velmora::cards
