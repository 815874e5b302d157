// The hint-based policy the server's bots have played so far: one hint per
// shape, the cheapest answer, bombs kept. The server keeps it until its
// connection tests are checked against the move-based policy.
#include "bots/hint_policy.h"

#include <algorithm>

namespace velmora::bots {
namespace {

using cards::ComboType;
using cards::Reading;

struct Shape {
  ComboType type;
  int g;  // cards per chain rank
  int a;  // attachments per group
  int minLength;
  int maxLength;
};

// Every shape a bot leads with; bombs are kept for answering.
constexpr Shape kShapes[] = {
    {ComboType::Single, 1, 0, 1, 1},        {ComboType::Pair, 2, 0, 1, 1},
    {ComboType::Triple, 3, 0, 1, 6},        {ComboType::TripleWithSingle, 3, 1, 1, 5},
    {ComboType::Straight, 1, 0, 5, 12},     {ComboType::PairStraight, 2, 0, 3, 10},
};

// How glad the bot is to get rid of a card of this rank on a lead.
int ShedValue(int rank, bool wild) {
  if (wild) return -4;
  if (rank <= 10) return 3;
  if (rank <= 14) return 1;
  return -3;
}

int LeadScore(const PlayChoice& c, const cards::RankCounts& counts, int fewestOpponentCards) {
  int score = 0, top = 0;
  for (int j = 0; j < c.count; ++j) {
    int rank = cards::EffectiveRankOf(c.cards[j]);
    score += ShedValue(cards::RankOf(c.cards[j]), cards::IsWild(c.cards[j]));
    top = std::max(top, rank);
    if (!cards::IsWild(c.cards[j]) && rank <= 15 && counts[rank] == 4) score -= 20;  // keeps bombs whole
  }
  if (fewestOpponentCards == 1 && c.count == 1) score -= 10;
  // Among equally good leads the lower one goes first.
  return score * 32 - top;
}

bool PlayWholeHand(const PlayView& view, PlayChoice& out) {
  if (view.hand.empty() || view.hand.size() > cards::kMaxPlayCards) return false;
  std::array<CardValue, cards::kMaxPlayCards> sorted{};
  int n = 0;
  for (CardValue c : view.hand)
    if (!cards::IsWild(c)) sorted[n++] = c;
  for (CardValue c : view.hand)
    if (cards::IsWild(c)) sorted[n++] = c;
  cards::ReadingTable table;
  if (cards::ClassifyPlay(ComboType::None, std::span(sorted.data(), n), view.wild, table) == 0) return false;
  for (int i = 0; i < table.count; ++i)
    if (CardsForReading(table.rows[i], view.hand, out) && IsLegal(out, view.wild, view.last)) return true;
  return false;
}


PlayChoice HintLead(const PlayView& view) {
  PlayChoice best;
  if (PlayWholeHand(view, best)) return best;

  const cards::RankCounts counts = cards::RankCountsOf(view.hand);
  const int handSize = static_cast<int>(view.hand.size());
  int bestScore = -(1 << 30);
  cards::HintTable hints;
  for (const Shape& shape : kShapes) {
    for (int length = shape.minLength; length <= shape.maxLength; ++length) {
      const int n = length * (shape.g + shape.a);
      if (n > handSize) break;
      const int maxRank = shape.type == ComboType::Single ? 17 : (length == 1 ? 15 : 14);
      hints.count = 0;
      cards::RankCounts work = counts;
      cards::FindHints(shape.type, n, shape.g, shape.a, length, 3, maxRank, work, view.wild.wildRank, hints);
      for (int i = 0; i < hints.count; ++i) {
        PlayChoice candidate;
        if (!CardsForReading(hints.rows[i], view.hand, candidate)) continue;
        int score = LeadScore(candidate, counts, view.fewestOpponentCards);
        if (score > bestScore && IsLegal(candidate, view.wild, view.last)) {
          bestScore = score;
          best = candidate;
        }
      }
    }
  }
  return best;
}


bool EmptiesHand(const PlayChoice& c, std::span<const CardValue> hand) {
  return !c.pass && c.count == static_cast<int>(hand.size());
}

// Lower is cheaper: the rank that decides the play, wild cards spent on it,
// and natural four-of-a-kinds broken up.
int FollowCost(const Reading& hint, std::span<const CardValue> hand) {
  int cost = 0;
  for (int j = 0; j < hint.cardCount; ++j) cost = std::max<int>(cost, hint.positionRanks[j]);
  cost += 8 * hint.wildCount;
  cards::RankCounts counts = cards::RankCountsOf(hand);
  for (int j = 0; j < hint.cardCount; ++j) {
    int r = hint.positionRanks[j];
    if (r >= 3 && r <= 15 && counts[r] == 4 && !cards::IsBomb(hint.type)) {
      cost += 20;
      break;
    }
  }
  return cost;
}

}  // namespace

PlayChoice ChooseHintPlay(const PlayView& view) {
  if (view.last.type == ComboType::None) {
    PlayChoice lead = HintLead(view);
    return IsLegal(lead, view.wild, view.last) ? lead : SmallestSingle(view.hand);
  }

  cards::HintTable hints;
  cards::BuildHints(view.last, view.hand, view.wild.wildRank, hints);
  const bool opponentGoingOut = !view.lastByPartner && view.fewestOpponentCards <= 2;

  PlayChoice best;
  int bestCost = 1 << 30;
  for (int i = 0; i < hints.count; ++i) {
    const Reading& hint = hints.rows[i];
    PlayChoice candidate;
    if (!CardsForReading(hint, view.hand, candidate)) continue;
    if (!IsLegal(candidate, view.wild, view.last)) continue;
    const bool winsHand = EmptiesHand(candidate, view.hand);
    if (winsHand) return candidate;
    const bool lastIsBomb = cards::IsBomb(view.last.type);
    if (cards::IsBomb(hint.type) && !lastIsBomb && !opponentGoingOut) continue;
    if (lastIsBomb && !opponentGoingOut) continue;
    if (view.lastByPartner) continue;
    int cost = FollowCost(hint, view.hand) + (cards::IsBomb(hint.type) ? 100 : 0);
    if (cost < bestCost) {
      bestCost = cost;
      best = candidate;
    }
  }
  return best;  // a pass when nothing was chosen
}

}  // namespace velmora::bots
