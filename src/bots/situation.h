// What the bot knows at its turn, in counts: its hand, the cards it has not
// seen (the opponents' and the partner's together), and the danger signs.
#pragma once

#include "bots/hand_plan.h"
#include "bots/policy.h"

namespace velmora::bots {

struct Situation {
  const PlayView& view;
  cards::RankCounts hand{};
  cards::RankCounts unseen{};  // the deck minus the hand minus every card played
  int handSize = 0;
  bool farmer = false;         // known to be a farmer
  HandPlan plan;

  explicit Situation(const PlayView& v);

  // True when no set of unseen cards can beat this move.
  bool Unbeatable(const cards::Move& move) const;
  // True when unseen cards beat it without a bomb or the rocket.
  bool BeatenWithoutBomb(const cards::Move& move) const;
};

}  // namespace velmora::bots
