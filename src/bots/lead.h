// Choosing a lead and an answer among the legal moves.
#pragma once

#include <optional>
#include <span>

#include "bots/situation.h"

namespace velmora::bots {

// The lead that leaves the easiest hand behind, low cards first, bombs and
// control cards kept, a fellow farmer about to go out fed a low card.
const cards::Move* ChooseLead(const Situation& s, std::span<const cards::Move> moves);

// What a lead costs the bot (lower is better): the hand it leaves, the
// rank, the wild cards and control cards spent, the danger of feeding an
// opponent about to go out.
int LeadCost(const Situation& s, const cards::Move& m);

// What an answer costs over the hand as it is (`baseCost`, PlanCost of the
// whole hand); nullopt for a bomb the bot holds back.
std::optional<int> AnswerCost(const Situation& s, const cards::Move& m, int baseCost);

// The cheapest answer worth its cost, or nullptr for a pass.
const cards::Move* ChooseAnswer(const Situation& s, std::span<const cards::Move> moves);

}  // namespace velmora::bots
