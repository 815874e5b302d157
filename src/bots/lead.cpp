#include "bots/lead.h"

#include <limits>
#include <optional>

namespace velmora::bots {
namespace {

using cards::ComboType;
using cards::Move;

bool SpendsControl(const Move& m) {
  return (m.type == ComboType::Single || m.type == ComboType::Pair) && cards::KeyRankOf(m) >= cards::kRankTwo;
}

int RestCost(const Situation& s, const Move& m) {
  cards::RankCounts rest = s.hand;
  cards::RemoveMove(m, rest);
  return PlanCost(PlanHand(rest));
}

}  // namespace

int LeadCost(const Situation& s, const Move& m) {
  const PlayView& v = s.view;
  const int key = cards::KeyRankOf(m);
  int cost = 2 * RestCost(s, m) + key;
  cost += 6 * m.wildCount;
  if (cards::IsBomb(m.type) || m.type == ComboType::Rocket) cost += 40;
  if (SpendsControl(m)) cost += 12;
  // An opponent with one card left beats any single it can; two cards, a pair.
  if (v.fewestOpponentCards == 1 && m.type == ComboType::Single && s.BeatenWithoutBomb(m)) cost += 60 - 2 * key;
  if (v.fewestOpponentCards == 2 && m.type == ComboType::Pair && s.BeatenWithoutBomb(m)) cost += 30 - key;
  // A fellow farmer with a pair left is fed a low pair.
  if (s.farmer && v.partnerPlaysNext && v.partnerCards == 2 && m.type == ComboType::Pair) cost -= 60 - 2 * key;
  return cost;
}

std::optional<int> AnswerCost(const Situation& s, const Move& m, int baseCost) {
  const bool bomb = cards::IsBomb(m.type) || m.type == ComboType::Rocket;
  cards::RankCounts rest = s.hand;
  cards::RemoveMove(m, rest);
  const HandPlan restPlan = PlanHand(rest);
  // Bombs wait for an opponent close to going out or for the end of the
  // bot's own hand.
  if (bomb && s.view.fewestOpponentCards > 4 && restPlan.plays > 2) return std::nullopt;
  int cost = PlanCost(restPlan) - baseCost + cards::KeyRankOf(m) / 2 + 5 * m.wildCount;
  if (bomb) cost += 14;
  if (SpendsControl(m)) cost += 6;
  return cost;
}

const Move* ChooseLead(const Situation& s, std::span<const Move> moves) {
  const PlayView& v = s.view;
  // A fellow farmer with one card left, playing next, gets the lowest single.
  if (s.farmer && v.partnerPlaysNext && v.partnerCards == 1) {
    const Move* lowest = nullptr;
    for (const Move& m : moves) {
      if (m.type == ComboType::Single && (lowest == nullptr || cards::KeyRankOf(m) < cards::KeyRankOf(*lowest))) {
        lowest = &m;
      }
    }
    if (lowest != nullptr) return lowest;
  }
  const Move* best = nullptr;
  int bestCost = std::numeric_limits<int>::max();
  for (const Move& m : moves) {
    const int cost = LeadCost(s, m);
    if (cost < bestCost) {
      bestCost = cost;
      best = &m;
    }
  }
  return best;
}

const Move* ChooseAnswer(const Situation& s, std::span<const Move> moves) {
  const PlayView& v = s.view;
  if (v.lastByPartner) return nullptr;
  const int danger = v.fewestOpponentCards;
  const int baseCost = PlanCost(s.plan);
  const Move* best = nullptr;
  int bestCost = std::numeric_limits<int>::max();
  for (const Move& m : moves) {
    const std::optional<int> cost = AnswerCost(s, m, baseCost);
    if (cost && *cost < bestCost) {
      bestCost = *cost;
      best = &m;
    }
  }
  if (best == nullptr) return nullptr;
  // Whether the answer is worth its cost: always when an opponent is near
  // the end, hardly ever when it tears the hand apart.
  int threshold = s.farmer ? 8 : 10;
  if (danger <= 2) threshold = std::numeric_limits<int>::max();
  else if (danger <= 5) threshold += 10;
  return bestCost <= threshold ? best : nullptr;
}

}  // namespace velmora::bots
