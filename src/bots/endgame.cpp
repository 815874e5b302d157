/*
 * Depth-first search over the bot's own moves: each level first looks for one generated move that
 * empties the hand, then recurses on each move the Situation calls unbeatable.
 */
#include "bots/endgame.h"

#include <array>

namespace velmora::bots {
namespace {

constexpr int kMaxDepth = 4;
constexpr int kMovesPerLevel = 2048;

int Total(const cards::RankCounts& c) {
  int total = 0;
  for (int x : c) total += x;
  return total;
}

}  // namespace

bool WinsOut(const Situation& s, const cards::RankCounts& hand, int depth, int& budget, const Deadline& deadline) {
  const int total = Total(hand);
  if (total == 0) return true;
  if (--budget < 0 || depth < 0 || depth >= kMaxDepth || deadline.Passed()) return false;
  // One buffer per depth, so a deeper call never overwrites the list its caller is still walking.
  thread_local std::array<std::array<cards::Move, kMovesPerLevel>, kMaxDepth> levels;
  auto& moves = levels[static_cast<std::size_t>(depth)];
  const int n = std::min(cards::GenerateMoves(hand, s.view.wild, cards::LastPlay{}, moves), kMovesPerLevel);
  for (int i = 0; i < n; ++i) {
    if (moves[static_cast<std::size_t>(i)].cardCount == total) return true;
  }
  // At depth 0 no safe move may come first, so only a one-play finish counts.
  if (depth == 0) return false;
  for (int i = 0; i < n; ++i) {
    const cards::Move& m = moves[static_cast<std::size_t>(i)];
    // Every safety check spends budget too.
    if (--budget < 0 || deadline.Passed()) return false;
    if (!s.Unbeatable(m)) continue;
    cards::RankCounts rest = hand;
    cards::RemoveMove(m, rest);
    if (WinsOut(s, rest, depth - 1, budget, deadline)) return true;
  }
  return false;
}

}  // namespace velmora::bots
