// How hard a hand is to play out: the number of plays it takes, how many of
// them are weak (low singles and pairs the opponents will beat), and the
// control cards that win the lead back. A quick estimate, not a search: the
// policy compares it before and after each candidate play.
#pragma once

#include "cards/rules.h"

namespace velmora::bots {

struct HandPlan {
  int plays = 0;     // turns needed to play every card
  int weak = 0;      // singles and pairs of rank 10 or lower among them
  int controls = 0;  // 2s, jokers, wild cards; bombs count twice
  int bombs = 0;     // bombs and the rocket
};

HandPlan PlanHand(const cards::RankCounts& counts);

// Lower is better: plays dominate, weak plays and missing controls add.
int PlanCost(const HandPlan& plan);

}  // namespace velmora::bots
