#include "bots/hand_plan.h"

#include <algorithm>

namespace velmora::bots {
namespace {

using cards::RankCounts;

// Groups left after the chains: singles, pairs and triples by rank.
HandPlan PlanGroups(const RankCounts& c, int chains, int attachSlots, int wilds) {
  HandPlan plan;
  int singles = 0, pairs = 0, triples = 0;
  int lowSingles = 0, lowPairs = 0;
  for (int r = cards::kRankThree; r <= cards::kBigJoker; ++r) {
    switch (c[static_cast<std::size_t>(r)]) {
      case 1:
        ++singles;
        lowSingles += r <= 10 ? 1 : 0;
        break;
      case 2:
        ++pairs;
        lowPairs += r <= 10 ? 1 : 0;
        break;
      case 3: ++triples; break;
      default: break;
    }
  }
  // Each triple carries one single away, the lowest first.
  const int slots = triples + attachSlots;
  const int carried = std::min(slots, singles);
  plan.plays = chains + triples + pairs + singles - carried;
  plan.weak = std::max(0, lowSingles - carried) + lowPairs;
  // A wild card turns a single into a pair or a triple into a bomb: roughly
  // one play saved for every wild card, never below one play.
  if (wilds > 0) {
    const int saved = std::min(wilds, std::max(0, plan.plays - 1));
    plan.plays -= saved;
    plan.weak = std::max(0, plan.weak - wilds);
  }
  return plan;
}

// Takes the runs of ranks held at least `g` times (exactly g for pairs and
// triples, so no triple is split for a pair chain) of at least `minLength`
// ranks up to the ace out of `c`; returns how many chains and, for triple
// chains, the attachments they carry.
int TakeChains(RankCounts& c, int g, int minLength, bool exact, int& attachSlots) {
  int chains = 0;
  int r = cards::kRankThree;
  while (r <= cards::kRankAce) {
    auto fits = [&](int q) { return exact ? c[static_cast<std::size_t>(q)] == g : c[static_cast<std::size_t>(q)] >= g; };
    if (!fits(r)) {
      ++r;
      continue;
    }
    int end = r;
    while (end + 1 <= cards::kRankAce && fits(end + 1) && end + 1 - r + 1 <= (g == 1 ? 12 : 10)) ++end;
    const int length = end - r + 1;
    if (length >= minLength) {
      for (int q = r; q <= end; ++q) c[static_cast<std::size_t>(q)] -= g;
      ++chains;
      if (g == 3) attachSlots += length;
    }
    r = end + 1;
  }
  return chains;
}

}  // namespace

HandPlan PlanHand(const RankCounts& counts) {
  RankCounts c = counts;
  const int wilds = c[0];
  c[0] = 0;
  int bombs = 0;
  for (int r = cards::kRankThree; r <= cards::kRankTwo; ++r) {
    if (c[static_cast<std::size_t>(r)] == 4) {
      c[static_cast<std::size_t>(r)] = 0;
      ++bombs;
    }
  }
  if (c[cards::kSmallJoker] > 0 && c[cards::kBigJoker] > 0) {
    c[cards::kSmallJoker] = c[cards::kBigJoker] = 0;
    ++bombs;
  }
  const int controls = counts[cards::kRankTwo] + counts[cards::kSmallJoker] + counts[cards::kBigJoker] + wilds + bombs;

  // Chains first (triple chains, pair chains), then the better of taking
  // straights or leaving the singles as they are.
  int attachSlots = 0;
  int chains = TakeChains(c, 3, 2, true, attachSlots);
  chains += TakeChains(c, 2, 3, true, attachSlots);
  HandPlan best = PlanGroups(c, chains, attachSlots, wilds);
  RankCounts straight = c;
  const int straights = TakeChains(straight, 1, 5, false, attachSlots);
  if (straights > 0) {
    const HandPlan withStraights = PlanGroups(straight, chains + straights, attachSlots, wilds);
    if (PlanCost(withStraights) < PlanCost(best)) best = withStraights;
  }
  best.plays += bombs;
  best.bombs = bombs;
  best.controls = controls;
  return best;
}

int PlanCost(const HandPlan& plan) { return 8 * plan.plays + 3 * plan.weak - 2 * plan.controls; }

}  // namespace velmora::bots
