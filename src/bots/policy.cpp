/*
 * Holds the bots' phase decisions: a strength count for calling landlord, helpers that turn
 * Readings and Moves into checked PlayChoices, and the move-based play. ChooseBestPlay generates
 * the legal moves and takes one that empties the hand. When the plan needs four plays or fewer, it
 * tries a bounded endgame search. Otherwise it hands off to ChooseLead or ChooseAnswer, falling
 * back to SmallestSingle when leading or a pass when following. ChoosePlay uses the hint policy
 * instead.
 */
#include "bots/policy.h"

#include <algorithm>

#include "bots/endgame.h"
#include "bots/hint_policy.h"
#include "bots/lead.h"

namespace velmora::bots {
namespace {

using cards::ComboType;
using cards::Move;
using cards::Reading;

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

// Both jokers (4+3+2) plus one 2 (2) score 11, enough to call.
bool WantsLandlord(std::span<const CardValue> hand) { return HandStrength(hand) >= 10; }

PlayChoice SmallestSingle(std::span<const CardValue> hand) {
  PlayChoice choice;
  if (hand.empty()) return choice;
  auto smaller = [](CardValue a, CardValue b) {
    if (cards::RankOf(a) != cards::RankOf(b)) return cards::RankOf(a) < cards::RankOf(b);
    // On equal rank the natural card sorts first, so a wild card is played only when no natural
    // card has as low a rank.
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
  // Also false for an empty reading, so a hint never yields a zero-card play.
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
  // A pass is legal only while following; a leader must play.
  if (choice.pass) return last.type != ComboType::None;
  cards::ReadingTable table;
  int row = cards::MatchPlay(choice.type, std::span(choice.cards.data(), choice.count), wild, table);
  return row >= 0 && cards::MayPlayOver(table.rows[row], last);
}

PlayChoice ChoiceOf(const Move& move, std::span<const CardValue> hand) {
  PlayChoice choice;
  const int n = cards::CardsOfMove(move, hand, choice.cards);
  // With no cards found, the choice stays a pass, which callers turn into their fallback.
  if (n == 0) return choice;
  choice.pass = false;
  choice.type = move.type;
  choice.count = n;
  return choice;
}

PlayChoice ChooseBestPlay(const PlayView& view) {
  const bool leading = view.last.type == ComboType::None;
  auto fallback = [&] { return leading ? SmallestSingle(view.hand) : PlayChoice{}; };
  if (view.hand.empty() || view.hand.size() > static_cast<std::size_t>(cards::kMaxPlayCards)) return fallback();

  const Situation s(view);
  // Reused across calls on the same thread, so the move list is neither reallocated nor shared
  // between threads.
  thread_local std::array<Move, cards::kMaxMoves> buffer;
  // The count is capped so the span never reaches past the buffer.
  const int n = std::min(cards::GenerateMoves(view.hand, view.wild, view.last, buffer), cards::kMaxMoves);
  const std::span<const Move> moves(buffer.data(), static_cast<std::size_t>(n));
  if (moves.empty()) return fallback();

  // A move that empties the hand wins the round.
  for (const Move& m : moves) {
    if (m.cardCount == s.handSize) return ChoiceOf(m, view.hand);
  }
  // Near the end: a move nobody can beat after which the rest plays out.
  if (s.plan.plays <= 4) {
    // Each candidate tried takes one unit from kEndgameWork, and the loop also stops at the
    // deadline, which keeps the decision bounded.
    int budget = kEndgameWork;
    const Deadline deadline(kSearchBudget);
    for (const Move& m : moves) {
      if (--budget < 0 || deadline.Passed()) break;
      if (!s.Unbeatable(m)) continue;
      cards::RankCounts rest = s.hand;
      cards::RemoveMove(m, rest);
      if (WinsOut(s, rest, 2, budget, deadline)) return ChoiceOf(m, view.hand);
    }
  }
  const Move* chosen = leading ? ChooseLead(s, moves) : ChooseAnswer(s, moves);
  if (chosen == nullptr) return fallback();
  const PlayChoice choice = ChoiceOf(*chosen, view.hand);
  // A chosen move whose cards cannot be found also ends in the fallback.
  return choice.pass ? fallback() : choice;
}

PlayChoice ChoosePlay(const PlayView& view) { return ChooseHintPlay(view); }

}  // namespace velmora::bots
