// The searching bot. At each turn it builds the few moves worth comparing
// (the normal policy's choice, a pass, the next cheapest leads or answers,
// a bomb), deals the cards it has not seen to the other two seats many
// times over, and plays every candidate out in each of those deals with the
// normal policy at every seat. All candidates meet the same deals, so their
// results differ by the move alone; the move with the best average for the
// bot's side is kept when it beats the normal choice by more than the noise.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "bots/deadline.h"
#include "bots/lead.h"
#include "bots/level.h"
#include "bots/random_mix.h"
#include "bots/situation.h"

namespace velmora::bots {
namespace {

using cards::CardValue;
using cards::ComboType;
using cards::Move;

constexpr int kSeats = 3;
constexpr int kDeckCards = 54;
constexpr int kLeadCandidates = 5;
constexpr int kAnswerCandidates = 4;
constexpr int kMaxCandidates = 8;
constexpr int kRolloutTurnGuard = 300;
constexpr int kSampleTries = 12;
// A pass over an opponent this close to going out tells: nobody lets a
// play go by then when they can beat it without a bomb.
constexpr int kTellingCards = 3;
// How many standard errors the best candidate must beat the normal choice
// by before the search overrides it.
constexpr double kOverrideMargin = 1.0;
// Synthesised cards (the unseen ones) take ids from here up, clear of the deck's 0..53.
constexpr int kFirstSampleId = 64;

struct Hand {
  std::array<CardValue, cards::kMaxPlayCards> cards{};
  int count = 0;

  std::span<const CardValue> span() const { return {cards.data(), static_cast<std::size_t>(count)}; }
  bool add(CardValue c) {
    if (count >= cards::kMaxPlayCards) return false;
    cards[static_cast<std::size_t>(count++)] = c;
    return true;
  }
  void remove(CardValue played) {
    for (int i = 0; i < count; ++i) {
      if (cards::CardIdOf(cards[static_cast<std::size_t>(i)]) == cards::CardIdOf(played)) {
        cards[static_cast<std::size_t>(i)] = cards[static_cast<std::size_t>(count - 1)];
        --count;
        return;
      }
    }
  }
};

using World = std::array<Hand, kSeats>;  // by distance from the deciding seat

struct Telling {
  int seat = 0;  // by distance
  cards::LastPlay over;
};

bool IsBombType(ComboType t) { return cards::IsBomb(t) || t == ComboType::Rocket; }

// Two choices are the same move when they play the same ranks, the same
// wild cards, as the same type.
std::array<std::uint8_t, cards::kMaxPlayCards + 1> Signature(const PlayChoice& c) {
  std::array<std::uint8_t, cards::kMaxPlayCards + 1> sig{};
  if (c.pass) return sig;
  sig[0] = static_cast<std::uint8_t>(cards::Code(c.type));
  for (int i = 0; i < c.count; ++i) {
    sig[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(
        cards::EffectiveRankOf(c.cards[static_cast<std::size_t>(i)]) * 2 + (cards::IsWild(c.cards[static_cast<std::size_t>(i)]) ? 1 : 0));
  }
  std::sort(sig.begin() + 1, sig.begin() + 1 + c.count);
  return sig;
}

class Search {
 public:
  Search(const SeatFacts& facts, std::uint64_t seed) : f_(facts), view_(ViewAtTurn(facts)), random_(seed) {}

  // False when what the seat has seen does not add up (then the normal
  // policy decides alone).
  bool Prepare() {
    if (f_.landlord == kNoSeat || f_.hand.empty() || f_.hand.size() > static_cast<std::size_t>(cards::kMaxPlayCards)) {
      return false;
    }
    if (f_.played.size() > static_cast<std::size_t>(kDeckCards)) return false;
    const Situation s(view_);
    cards::RankCounts unseen = s.unseen;
    // The bottom cards the landlord has not played yet are still in its hand.
    if (f_.landlord != 0) {
      for (CardValue b : f_.bottom) {
        const bool played = std::any_of(f_.played.begin(), f_.played.end(),
                                        [&](CardValue p) { return cards::CardIdOf(p) == cards::CardIdOf(b); });
        const std::size_t r = cards::IsWild(b) ? 0 : cards::RankOf(b);
        if (played || r >= unseen.size() || unseen[r] == 0) continue;
        --unseen[r];
        if (!known_.add(cards::WithoutStoodFor(b))) return false;
      }
    }
    int id = kFirstSampleId;
    for (int r = cards::kRankThree; r <= cards::kBigJoker; ++r) {
      for (int k = 0; k < unseen[static_cast<std::size_t>(r)]; ++k) {
        pool_.push_back(cards::MakeCard(static_cast<cards::RankValue>(r), r >= cards::kSmallJoker ? 0 : k % 4, false,
                                        static_cast<std::uint8_t>(id++)));
      }
    }
    for (int k = 0; k < unseen[0]; ++k) {
      pool_.push_back(cards::MakeCard(f_.wild.wildRank, static_cast<std::uint8_t>(k % 4), true, static_cast<std::uint8_t>(id++)));
    }
    const int wanted = f_.cardCounts[1] + f_.cardCounts[2];
    if (wanted != static_cast<int>(pool_.size()) + known_.count) return false;
    if (known_.count > f_.cardCounts[static_cast<std::size_t>(f_.landlord)]) return false;
    if (f_.cardCounts[1] > cards::kMaxPlayCards || f_.cardCounts[2] > cards::kMaxPlayCards) return false;

    const auto sideOf = [&](int d) { return d == f_.landlord; };
    for (const PassSeen& p : f_.passes) {
      const int d = SeatDistance(f_.seat, p.seat);
      const int over = SeatDistance(f_.seat, p.overSeat);
      if (d == 0 || sideOf(d) == sideOf(over) || p.overCards > kTellingCards) continue;
      if (p.over.type != ComboType::Single && p.over.type != ComboType::Pair) continue;
      tellings_.push_back({d, p.over});
    }
    return true;
  }

  // Deals the unseen cards; with `telling`, only deals where every telling
  // pass was forced (else false).
  bool Deal(World& w, bool telling) {
    for (std::size_t i = pool_.size(); i > 1; --i) {
      std::swap(pool_[i - 1], pool_[static_cast<std::size_t>(random_.below(static_cast<int>(i)))]);
    }
    w[0] = Hand{};
    for (CardValue c : f_.hand) w[0].add(c);
    w[1] = Hand{};
    w[2] = Hand{};
    const auto landlord = static_cast<std::size_t>(f_.landlord);
    if (f_.landlord != 0) w[landlord] = known_;
    std::size_t next = 0;
    for (std::size_t d = 1; d < kSeats; ++d) {
      while (w[d].count < f_.cardCounts[d]) w[d].add(pool_[next++]);
    }
    if (!telling) return true;
    for (const Telling& t : tellings_) {
      cards::Move first;
      const cards::RankCounts counts = cards::RankCountsOf(w[static_cast<std::size_t>(t.seat)].span());
      if (cards::HasMove(counts, f_.wild, t.over, &first) && first.type == t.over.type) return false;
    }
    return true;
  }

  void DealConsistent(World& w) {
    for (int tries = 0; tries < kSampleTries; ++tries) {
      if (Deal(w, true)) return;
    }
    Deal(w, false);
  }

  // The game played out from this deal with `first` as the bot's move:
  // positive when the bot's side wins, doubled for every bomb on the way
  // (as the settlement doubles), up to eight times.
  // Nothing (the result is unknown) when the clock passes `stop` first.
  std::optional<double> Rollout(const World& start, const PlayChoice& first, const Deadline* stop) const {
    World w = start;
    std::array<CardValue, kDeckCards> played{};
    std::size_t playedCount = f_.played.size();
    std::copy(f_.played.begin(), f_.played.end(), played.begin());
    cards::LastPlay last = f_.last;
    int lastOwner = f_.lastOwner;
    int turn = 0, bombs = 0, winner = -1;
    PlayChoice choice = first;
    cards::ReadingTable table;
    for (int guard = 0; guard < kRolloutTurnGuard; ++guard) {
      if (stop != nullptr && stop->Passed()) return std::nullopt;
      Hand& hand = w[static_cast<std::size_t>(turn)];
      const bool leading = last.type == ComboType::None;
      int row = -1;
      if (!choice.pass) {
        row = cards::MatchPlay(choice.type, std::span(choice.cards.data(), static_cast<std::size_t>(choice.count)), f_.wild, table);
        if (row >= 0 && !cards::MayPlayOver(table.rows[static_cast<std::size_t>(row)], last)) row = -1;
      }
      if (row < 0 && leading) {
        choice = SmallestSingle(hand.span());
        row = cards::MatchPlay(choice.type, std::span(choice.cards.data(), 1), f_.wild, table);
        if (row < 0) return 0.0;  // cannot happen with a non-empty hand
      }
      const int next = (turn + 1) % kSeats;
      if (row < 0) {
        if (next == lastOwner) last = cards::LastPlay{};
      } else {
        for (int i = 0; i < choice.count; ++i) {
          const CardValue c = choice.cards[static_cast<std::size_t>(i)];
          hand.remove(c);
          if (playedCount < played.size()) played[playedCount++] = cards::WithoutStoodFor(c);
        }
        if (IsBombType(choice.type)) ++bombs;
        last = cards::LastPlayOf(table.rows[static_cast<std::size_t>(row)]);
        lastOwner = turn;
        if (hand.count == 0) {
          winner = turn;
          break;
        }
      }
      turn = next;
      SeatFacts g;
      g.hand = w[static_cast<std::size_t>(turn)].span();
      g.wild = f_.wild;
      g.last = last;
      g.played = std::span(played.data(), playedCount);
      for (int d = 0; d < kSeats; ++d) g.cardCounts[static_cast<std::size_t>(d)] = w[static_cast<std::size_t>((turn + d) % kSeats)].count;
      g.landlord = SeatDistance(turn, f_.landlord);
      g.lastOwner = lastOwner == kNoSeat ? kNoSeat : SeatDistance(turn, lastOwner);
      choice = ChooseBestPlay(ViewAtTurn(g));
    }
    if (winner < 0) return 0.0;
    const bool botWins = (winner == f_.landlord) == (f_.landlord == 0);
    const double stake = static_cast<double>(1 << std::min(bombs, 3));
    return botWins ? stake : -stake;
  }

  const PlayView& view() const { return view_; }
  const SeatFacts& facts() const { return f_; }

 private:
  const SeatFacts& f_;
  PlayView view_;
  BotRandom random_;
  Hand known_;  // the landlord's cards everybody knows (the bottom still held)
  std::vector<CardValue> pool_;
  std::vector<Telling> tellings_;
};

// The moves worth searching: the normal choice first, then a pass, then the
// cheapest others by the normal policy's own costs, and the cheapest bomb.
int Candidates(const PlayView& view, const PlayChoice& normal, std::array<PlayChoice, kMaxCandidates>& out) {
  int n = 0;
  auto add = [&](const PlayChoice& c) {
    if (n >= kMaxCandidates) return;
    const auto sig = Signature(c);
    for (int i = 0; i < n; ++i) {
      if (out[static_cast<std::size_t>(i)].pass == c.pass && Signature(out[static_cast<std::size_t>(i)]) == sig) return;
    }
    out[static_cast<std::size_t>(n++)] = c;
  };
  add(normal);
  const bool leading = view.last.type == ComboType::None;
  if (!leading) add(PlayChoice{});

  thread_local std::array<Move, cards::kMaxMoves> buffer;
  const int count = std::min(cards::GenerateMoves(view.hand, view.wild, view.last, buffer), cards::kMaxMoves);
  if (count == 0) return n;
  const Situation s(view);
  const int baseCost = PlanCost(s.plan);
  struct Ranked {
    int cost;
    int index;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(static_cast<std::size_t>(count));
  int bomb = -1;
  for (int i = 0; i < count; ++i) {
    const Move& m = buffer[static_cast<std::size_t>(i)];
    if (IsBombType(m.type) && (bomb < 0 || cards::KeyRankOf(m) + 20 * m.wildCount <
                                               cards::KeyRankOf(buffer[static_cast<std::size_t>(bomb)]) +
                                                   20 * buffer[static_cast<std::size_t>(bomb)].wildCount)) {
      bomb = i;
    }
    int cost = 0;
    if (leading) cost = LeadCost(s, m);
    else {
      const auto answer = AnswerCost(s, m, baseCost);
      cost = answer ? *answer : 1000 + cards::KeyRankOf(m);
    }
    ranked.push_back({cost, i});
  }
  const int keep = std::min<int>(leading ? kLeadCandidates : kAnswerCandidates, count);
  std::partial_sort(ranked.begin(), ranked.begin() + keep, ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.index < b.index;
  });
  for (int i = 0; i < keep; ++i) add(ChoiceOf(buffer[static_cast<std::size_t>(ranked[static_cast<std::size_t>(i)].index)], view.hand));
  if (bomb >= 0) add(ChoiceOf(buffer[static_cast<std::size_t>(bomb)], view.hand));
  return n;
}

}  // namespace

PlayChoice ChooseHardPlay(const SeatFacts& facts, std::uint64_t seed, const SearchBudget& budget) {
  const auto started = Deadline::Clock::now();
  Search search(facts, DecisionSeed(seed, facts.hand, facts.last, facts.played.size()));
  const PlayView& view = search.view();
  const PlayChoice normal = ChooseBestPlay(view);
  // A move that empties the hand needs no search.
  if (!normal.pass && normal.count == static_cast<int>(view.hand.size())) return normal;
  if (!search.Prepare()) return normal;

  std::array<PlayChoice, kMaxCandidates> candidates;
  const int n = Candidates(view, normal, candidates);
  if (n <= 1) return normal;

  // The stakes: a player close to going out decides the round; short hands
  // and a bomb to use or keep matter more than the opening.
  const int fewest = *std::min_element(facts.cardCounts.begin(), facts.cardCounts.end());
  bool bombChoice = false;
  for (int i = 0; i < n; ++i) bombChoice = bombChoice || IsBombType(candidates[static_cast<std::size_t>(i)].type);
  std::chrono::microseconds time = budget.opening;
  if (fewest <= 4) time = budget.ending;
  else if (fewest <= 9) time = budget.middle;
  else if (bombChoice) time = budget.bomb;
  const Deadline until(time - std::chrono::duration_cast<std::chrono::microseconds>(Deadline::Clock::now() - started));
  const Deadline* stop = budget.useClock ? &until : nullptr;

  std::vector<std::array<double, kMaxCandidates>> results;
  results.reserve(static_cast<std::size_t>(budget.maxSamples));
  World world;
  for (int sample = 0; sample < budget.maxSamples; ++sample) {
    if (stop != nullptr && stop->Passed()) break;
    search.DealConsistent(world);
    std::array<double, kMaxCandidates> values{};
    bool cut = false;
    for (int c = 0; c < n && !cut; ++c) {
      const auto value = search.Rollout(world, candidates[static_cast<std::size_t>(c)], stop);
      if (value) values[static_cast<std::size_t>(c)] = *value;
      else cut = true;
    }
    if (cut) break;  // an unfinished deal counts for nobody
    results.push_back(values);
  }
  const std::size_t samples = results.size();
  if (samples < 2) return normal;

  int best = 0;
  double bestMean = -1e9;
  for (int c = 0; c < n; ++c) {
    double sum = 0;
    for (const auto& v : results) sum += v[static_cast<std::size_t>(c)];
    const double mean = sum / static_cast<double>(samples);
    if (mean > bestMean + 1e-9) {
      bestMean = mean;
      best = c;
    }
  }
  if (best == 0) return normal;
  // Paired against the normal choice over the same deals.
  double sum = 0, squares = 0;
  for (const auto& v : results) {
    const double d = v[static_cast<std::size_t>(best)] - v[0];
    sum += d;
    squares += d * d;
  }
  const double mean = sum / static_cast<double>(samples);
  const double variance = std::max(0.0, squares / static_cast<double>(samples) - mean * mean);
  const double error = std::sqrt(variance / static_cast<double>(samples));
  return mean > kOverrideMargin * error ? candidates[static_cast<std::size_t>(best)] : normal;
}

}  // namespace velmora::bots
