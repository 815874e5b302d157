// The casual player. It leads with the hint policy's shapes but now and then
// just throws its lowest card, answers with the lowest card that beats the
// table whatever that breaks, throws a bomb whenever nothing else beats, and
// lets one in five plays it could beat go by. It does not count cards: the
// cards played so far are hidden from it.
#include <algorithm>
#include <array>
#include <tuple>

#include "bots/hint_policy.h"
#include "bots/level.h"
#include "bots/random_mix.h"

namespace velmora::bots {
namespace {

constexpr int kLowestLeadPercent = 25;
constexpr int kIdlePassPercent = 20;

bool EmptiesHand(const cards::Move& m, std::span<const CardValue> hand) {
  return m.cardCount == static_cast<int>(hand.size());
}

}  // namespace

PlayChoice ChooseEasyPlay(const PlayView& seen, std::uint64_t seed) {
  PlayView view = seen;
  view.played = {};
  BotRandom random(DecisionSeed(seed, view.hand, view.last, seen.played.size()));
  const bool leading = view.last.type == cards::ComboType::None;
  if (view.hand.empty() || view.hand.size() > static_cast<std::size_t>(cards::kMaxPlayCards)) {
    return leading ? SmallestSingle(view.hand) : PlayChoice{};
  }

  thread_local std::array<cards::Move, cards::kMaxMoves> buffer;
  const int n = std::min(cards::GenerateMoves(view.hand, view.wild, view.last, buffer), cards::kMaxMoves);
  for (int i = 0; i < n; ++i) {
    if (EmptiesHand(buffer[static_cast<std::size_t>(i)], view.hand)) return ChoiceOf(buffer[static_cast<std::size_t>(i)], view.hand);
  }

  if (leading) {
    if (random.below(100) < kLowestLeadPercent) return SmallestSingle(view.hand);
    const PlayChoice lead = ChooseHintPlay(view);
    return lead.pass ? SmallestSingle(view.hand) : lead;
  }

  if (view.lastByPartner || n == 0) return PlayChoice{};
  if (random.below(100) < kIdlePassPercent) return PlayChoice{};
  // The lowest answer of the same type; a bomb (the smallest) when there is none.
  const cards::Move* best = nullptr;
  auto order = [](const cards::Move& m) {
    const bool bomb = cards::IsBomb(m.type) || m.type == cards::ComboType::Rocket;
    return std::tuple(bomb, cards::KeyRankOf(m), m.wildCount);
  };
  for (int i = 0; i < n; ++i) {
    const cards::Move& m = buffer[static_cast<std::size_t>(i)];
    if (best == nullptr || order(m) < order(*best)) best = &m;
  }
  return best == nullptr ? PlayChoice{} : ChoiceOf(*best, view.hand);
}

}  // namespace velmora::bots
