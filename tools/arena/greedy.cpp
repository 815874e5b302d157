/*
 * Chooses the baseline bot's play: the smallest single on a lead, otherwise the least legal answer
 * by an ordering that puts bombs and rockets after every other move.
 */
#include "greedy.h"

#include <array>
#include <tuple>

namespace velmora::arena {

bots::PlayChoice GreedyPlay(const bots::PlayView& view) {
  if (view.last.type == cards::ComboType::None) return bots::SmallestSingle(view.hand);
  // One buffer per thread, reused across calls, so parallel matches never share it.
  thread_local std::array<cards::Move, cards::kMaxMoves> moves;
  const int n = std::min(cards::GenerateMoves(view.hand, view.wild, view.last, moves), cards::kMaxMoves);
  const cards::Move* best = nullptr;
  // Tuples compare left to right: non-bombs first, then type code, key rank and fewest wild cards.
  // The strict < below keeps the first of equal moves.
  auto order = [](const cards::Move& m) {
    const bool bomb = cards::IsBomb(m.type) || m.type == cards::ComboType::Rocket;
    return std::tuple(bomb, cards::Code(m.type), cards::KeyRankOf(m), m.wildCount);
  };
  for (int i = 0; i < n; ++i) {
    if (best == nullptr || order(moves[static_cast<std::size_t>(i)]) < order(*best)) best = &moves[static_cast<std::size_t>(i)];
  }
  return best == nullptr ? bots::PlayChoice{} : bots::ChoiceOf(*best, view.hand);
}

}  // namespace velmora::arena
