#include "bots/situation.h"

#include <algorithm>
#include <array>

namespace velmora::bots {

Situation::Situation(const PlayView& v) : view(v) {
  hand = cards::RankCountsOf(v.hand);
  handSize = static_cast<int>(v.hand.size());
  farmer = (v.rolesKnown && !v.isLandlord) || v.lastByPartner;

  // The full deck as counts: four of each rank, one of each joker, the
  // round's wild cards at index 0 in place of natural cards of the wild rank.
  for (int r = cards::kRankThree; r <= cards::kRankTwo; ++r) unseen[static_cast<std::size_t>(r)] = 4;
  unseen[cards::kSmallJoker] = unseen[cards::kBigJoker] = 1;
  const int wild = v.wild.wildCardCount;
  if (wild > 0 && v.wild.wildRank >= cards::kRankThree && v.wild.wildRank <= cards::kRankTwo) {
    unseen[v.wild.wildRank] -= wild;
    unseen[0] = wild;
  }
  auto remove = [this](const cards::RankCounts& seen) {
    for (std::size_t r = 0; r < unseen.size(); ++r) unseen[r] = std::max(0, unseen[r] - seen[r]);
  };
  remove(hand);
  remove(cards::RankCountsOf(v.played));
  plan = PlanHand(hand);
}

bool Situation::Unbeatable(const cards::Move& move) const {
  return !cards::HasMove(unseen, view.wild, cards::LastPlayOf(cards::ReadingOf(move)));
}

bool Situation::BeatenWithoutBomb(const cards::Move& move) const {
  // Answers come out same-type first, so the first one tells.
  cards::Move first;
  return cards::HasMove(unseen, view.wild, cards::LastPlayOf(cards::ReadingOf(move)), &first) && first.type == move.type;
}

}  // namespace velmora::bots
