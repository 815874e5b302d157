#include "bots/policy.h"

#include <algorithm>

#include "bots/lead.h"

namespace velmora::bots {
namespace {

using cards::ComboType;
using cards::Reading;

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

int HandStrength(std::span<const CardValue> hand) {
  cards::RankCounts counts = cards::RankCountsOf(hand);
  int score = 0;
  score += 4 * counts[cards::kBigJoker] + 3 * counts[cards::kSmallJoker];
  if (counts[cards::kBigJoker] && counts[cards::kSmallJoker]) score += 2;
  score += 2 * counts[cards::kRankTwo] + counts[cards::kRankAce];
  score += 3 * counts[0];
  for (int r = 3; r <= 15; ++r)
    if (counts[r] == 4) score += 6;
  return score;
}

bool WantsLandlord(std::span<const CardValue> hand) { return HandStrength(hand) >= 10; }

PlayChoice SmallestSingle(std::span<const CardValue> hand) {
  PlayChoice choice;
  if (hand.empty()) return choice;
  auto smaller = [](CardValue a, CardValue b) {
    if (cards::RankOf(a) != cards::RankOf(b)) return cards::RankOf(a) < cards::RankOf(b);
    return !cards::IsWild(a) && cards::IsWild(b);
  };
  CardValue card = *std::min_element(hand.begin(), hand.end(), smaller);
  choice.pass = false;
  choice.type = ComboType::Single;
  choice.count = 1;
  choice.cards[0] = cards::IsWild(card) ? cards::WithStoodFor(card, cards::RankOf(card)) : card;
  return choice;
}

bool CardsForReading(const Reading& reading, std::span<const CardValue> hand, PlayChoice& out) {
  std::array<int, cards::kMaxPlayCards> slots{};
  int n = cards::PickHintCards(reading, hand, slots);
  if (n != reading.cardCount || n == 0) return false;
  out.pass = false;
  out.type = reading.type;
  out.count = n;
  for (int j = 0; j < n; ++j) {
    CardValue card = hand[slots[j]];
    out.cards[j] = cards::IsWild(card) ? cards::WithStoodFor(card, reading.positionRanks[j]) : card;
  }
  return true;
}

bool IsLegal(const PlayChoice& choice, const cards::WildFacts& wild, const cards::LastPlay& last) {
  if (choice.pass) return last.type != ComboType::None;
  cards::ReadingTable table;
  int row = cards::MatchPlay(choice.type, std::span(choice.cards.data(), choice.count), wild, table);
  return row >= 0 && cards::MayPlayOver(table.rows[row], last);
}

PlayChoice ChoosePlay(const PlayView& view) {
  if (view.last.type == ComboType::None) {
    PlayChoice lead = ChooseLead(view);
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
