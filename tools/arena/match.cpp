/*
 * Runs duplicate matches between policies A and B and reports A's points, landlord win counts,
 * refused plays, unfinished games and decision timings. PlayMatch shares the deals out between
 * threads. Each thread calls PlayDeal for its deals. PlayDeal deals the cards once and then calls
 * PlayGame six times, once for each landlord seat with A on either side. PlayGame moves the turn
 * round the table: Decide asks the seat's policy for a choice and times it, the server judge
 * accepts or refuses it, and server settlement scores the finished game. Each thread fills its own
 * MatchResult, and PlayMatch merges them at the end.
 */
#include "match.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "bots/level.h"
#include "bots/policy.h"
#include "bots/seat_view.h"
#include "bots/random_mix.h"
#include "greedy.h"
#include "server/table/deal.h"
#include "server/table/play_judge.h"
#include "server/table/settlement_rules.h"

namespace velmora::arena {
namespace {

using cards::CardValue;

// PlayGame stops a game after this many turns, counts it in longGames and gives every seat zero
// points.
constexpr int kTurnGuard = 400;

// State of one game, indexed by absolute seat 0..2. plays counts each seat's accepted plays for
// the spring checks, and played keeps every played card after WithoutStoodFor.
struct Game {
  std::array<std::vector<CardValue>, 3> hands;
  std::array<int, 3> plays{};
  std::vector<CardValue> played;
  std::array<CardValue, 3> bottom{};
  bots::PassLog passes;
  cards::WildFacts wild;
  int landlord = 0;
  int softBombs = 0, hardBombs = 0;
};

// What the seat sees at its turn: its hand, the plays, the counts, the
// landlord, the bottom cards shown to everybody and the passes.
bots::SeatFacts FactsFor(const Game& g, int seat, const cards::LastPlay& last, int lastOwner) {
  bots::SeatFacts facts;
  facts.hand = g.hands[static_cast<std::size_t>(seat)];
  facts.wild = g.wild;
  facts.last = last;
  facts.played = g.played;
  // cardCounts is indexed by distance from the asking seat, not by absolute seat, so slot 0 always
  // holds the asker's own count.
  for (int other = 0; other < 3; ++other)
    facts.cardCounts[static_cast<std::size_t>(bots::SeatDistance(seat, other))] =
        static_cast<int>(g.hands[static_cast<std::size_t>(other)].size());
  facts.landlord = bots::SeatDistance(seat, g.landlord);
  // lastOwner is -1 while nobody has played into the current trick, so facts.lastOwner keeps its
  // default then.
  if (lastOwner >= 0) facts.lastOwner = bots::SeatDistance(seat, lastOwner);
  facts.seat = seat;
  facts.bottom = g.bottom;
  facts.passes = g.passes.passes();
  return facts;
}

// A decision's situation in the ranks velmora-rules reads (wild cards as W).
std::string Describe(const bots::PlayView& v) {
  std::string text = "hand";
  for (CardValue c : v.hand) text += cards::IsWild(c) ? " W" : " " + std::to_string(cards::RankOf(c));
  text += "; wild rank " + std::to_string(v.wild.wildRank) + " x" + std::to_string(v.wild.wildCardCount);
  text += "; last type " + std::to_string(cards::Code(v.last.type)) + ":";
  for (int i = 0; i < v.last.count; ++i) text += " " + std::to_string(v.last.ranks[static_cast<std::size_t>(i)]);
  text += "; played " + std::to_string(v.played.size()) + "; opponent cards " + std::to_string(v.fewestOpponentCards);
  text += v.isLandlord ? "; landlord" : "; farmer";
  return text;
}

// The thread's own processor time: on a shared machine the wall clock also
// counts the time other programs held the processor.
double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A greedy choice returns before the clocks start, so only the bot levels add decision times. Hard
// receives the full SeatFacts, and the other levels receive the reduced view.
bots::PlayChoice Decide(Policy policy, const bots::SeatFacts& facts, std::uint64_t seed, MatchResult::Timing& timing) {
  const bots::PlayView view = bots::ViewAtTurn(facts);
  if (policy == Policy::Greedy) return GreedyPlay(view);
  const double cpuStart = ThreadMicros();
  const auto wallStart = std::chrono::steady_clock::now();
  bots::PlayChoice choice;
  switch (policy) {
    case Policy::Easy: choice = bots::ChooseEasyPlay(view, seed); break;
    case Policy::Hard: choice = bots::ChooseHardPlay(facts, seed); break;
    default: choice = bots::ChooseBestPlay(view); break;
  }
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  const double micros = ThreadMicros() - cpuStart;
  // The strict comparison keeps the earliest decision when two take equally long.
  if (micros > timing.slowestMicros) {
    timing.slowestMicros = micros;
    timing.slowest = Describe(view);
  }
  timing.decisionMicros.push_back(micros);
  timing.longestWallMicros = std::max(timing.longestWallMicros, std::chrono::duration<double, std::micro>(wall).count());
  return choice;
}

// Plays one game; returns the points of each seat.
std::array<std::int64_t, 3> PlayGame(const server::Deal& deal, int wildCards, int landlord,
                                     const std::array<Policy, 3>& policies, const std::array<bool, 3>& seatIsA,
                                     std::uint64_t seed, MatchResult& result) {
  Game g;
  for (int seat = 0; seat < 3; ++seat) {
    g.hands[static_cast<std::size_t>(seat)].assign(deal.hands[static_cast<std::size_t>(seat)].begin(),
                                                   deal.hands[static_cast<std::size_t>(seat)].end());
  }
  // The landlord takes the bottom cards into its hand, so it starts with more cards than the
  // farmers.
  g.hands[static_cast<std::size_t>(landlord)].insert(g.hands[static_cast<std::size_t>(landlord)].end(),
                                                     deal.bottom.begin(), deal.bottom.end());
  g.wild = cards::WildFactsFromDeal(deal.wildRankValue, wildCards);
  g.landlord = landlord;
  std::copy(deal.bottom.begin(), deal.bottom.end(), g.bottom.begin());

  cards::LastPlay last;
  int lastOwner = -1;
  // The landlord leads the first trick.
  int turn = landlord;
  int winner = -1;
  for (int guard = 0; guard < kTurnGuard && winner < 0; ++guard) {
    auto& hand = g.hands[static_cast<std::size_t>(turn)];
    const auto t = static_cast<std::size_t>(turn);
    // Each seat gets seed + seat, which differs between seats but stays the same across one seat's
    // turns. The timing is credited to A or B by who holds the seat.
    bots::PlayChoice choice = Decide(policies[t], FactsFor(g, turn, last, lastOwner), seed + t,
                                     seatIsA[t] ? result.aTiming : result.bTiming);
    server::Verdict verdict;
    // Only a real play is judged. A refused play is counted and then handled like a pass.
    if (!choice.pass) {
      verdict = server::judgeChoice(choice.type, std::span(choice.cards.data(), static_cast<std::size_t>(choice.count)),
                                    hand, g.wild, last);
      if (!verdict.accepted) ++result.refused;
    }
    // On a lead there is no last play. There a pass or a refused play is replaced by the smallest
    // single, so the leader does not leave the trick empty.
    if (!verdict.accepted && last.type == cards::ComboType::None) {
      // What the server does for a player who leads nothing: the smallest single.
      const bots::PlayChoice single = bots::SmallestSingle(hand);
      verdict = server::judgeChoice(single.type, std::span(single.cards.data(), 1), hand, g.wild, last);
    }
    const int next = (turn + 1) % 3;
    if (!verdict.accepted) {  // a pass
      // A pass is logged only against an existing play, together with how many cards its owner
      // still holds.
      if (lastOwner >= 0)
        g.passes.add({turn, lastOwner, static_cast<int>(g.hands[static_cast<std::size_t>(lastOwner)].size()), last});
      // The turn reaching the last play's owner means both other seats passed, so the trick is
      // cleared and the owner leads. For example, seat 0 plays, seat 1 passes, then seat 2 passes:
      // next is 0, which equals lastOwner, so last is reset.
      if (next == lastOwner) last = cards::LastPlay{};
      turn = next;
      continue;
    }
    for (int j = 0; j < verdict.play.count; ++j) {
      const CardValue card = verdict.play.cards[static_cast<std::size_t>(j)];
      // Cards are matched by id, one hand card removed per played card, so a wild card that stood
      // for another rank still leaves the hand.
      auto it = std::find_if(hand.begin(), hand.end(), [&](CardValue h) { return cards::CardIdOf(h) == cards::CardIdOf(card); });
      if (it != hand.end()) hand.erase(it);
      g.played.push_back(cards::WithoutStoodFor(card));
    }
    ++g.plays[static_cast<std::size_t>(turn)];
    if (verdict.play.type == cards::ComboType::SoftBomb) ++g.softBombs;
    // A rocket counts toward the hard bombs for settlement.
    if (verdict.play.type == cards::ComboType::HardBomb || verdict.play.type == cards::ComboType::Rocket) ++g.hardBombs;
    last = cards::LastPlayOf(verdict.play.reading);
    lastOwner = turn;
    if (hand.empty()) winner = turn;
    turn = next;
  }
  // A game stopped by the turn guard scores zero for all seats.
  if (winner < 0) {
    ++result.longGames;
    return {};
  }
  server::RoundFacts facts;
  facts.landlord = landlord;
  facts.landlordWon = winner == landlord;
  facts.roundHasWildCards = wildCards > 0;
  facts.softBombs = g.softBombs;
  facts.hardBombs = g.hardBombs;
  const int farmerA = (landlord + 1) % 3, farmerB = (landlord + 2) % 3;
  // Spring means the landlord won while neither farmer made a single play. Anti-spring means the
  // farmers won while the landlord played only once, its opening lead.
  facts.spring = facts.landlordWon && g.plays[static_cast<std::size_t>(farmerA)] == 0 &&
                 g.plays[static_cast<std::size_t>(farmerB)] == 0;
  facts.antiSpring = !facts.landlordWon && g.plays[static_cast<std::size_t>(landlord)] == 1;
  facts.baseScore = 1;
  facts.coins = {1'000'000'000, 1'000'000'000, 1'000'000'000};
  // settleRound's roundTotal gives one signed amount per seat.
  return server::settleRound(facts).roundTotal;
}

}  // namespace

// "greedy" and "ours" are checked first. Every other name goes to BotLevelNamed, whose result
// becomes ok. Any level except Easy or Hard maps to Normal.
Policy PolicyNamed(const std::string& name, bool& ok) {
  ok = true;
  if (name == "greedy") return Policy::Greedy;
  if (name == "ours") return Policy::Normal;
  bots::BotLevel level = bots::BotLevel::Normal;
  ok = bots::BotLevelNamed(name, level);
  if (level == bots::BotLevel::Easy) return Policy::Easy;
  if (level == bots::BotLevel::Hard) return Policy::Hard;
  return Policy::Normal;
}

// Normal breaks out to the shared fallback, so any value not listed also yields "normal".
const char* NameOf(Policy p) {
  switch (p) {
    case Policy::Greedy: return "greedy";
    case Policy::Easy: return "easy";
    case Policy::Hard: return "hard";
    case Policy::Normal: break;
  }
  return "normal";
}

namespace {

// The six games of one deal; A's points over them.
double PlayDeal(const MatchOptions& options, int d, MatchResult& result) {
  // Each deal has its own generator, seeded from the match seed and the deal index. With seed 1
  // and deal 2 that is 1'000'005. All six games of the deal reuse this one deal.
  server::Random random(options.seed * 1'000'003ull + static_cast<std::uint64_t>(d));
  const server::Deal deal = server::dealRound(random, options.wildCards);
  double aPoints = 0;
  for (int landlord = 0; landlord < 3; ++landlord) {
    // Three landlord seats times two sides gives the deal's six games.
    for (const bool aIsLandlord : {true, false}) {
      std::array<Policy, 3> seats{};
      std::array<bool, 3> seatIsA{};
      for (int seat = 0; seat < 3; ++seat) {
        const bool landlordSeat = seat == landlord;
        // A holds the landlord seat when aIsLandlord is true and both farmer seats otherwise. For
        // example, with landlord 1 and aIsLandlord false, seats 0 and 2 are A and seat 1 is B.
        seatIsA[static_cast<std::size_t>(seat)] = landlordSeat == aIsLandlord;
        seats[static_cast<std::size_t>(seat)] = landlordSeat == aIsLandlord ? options.a : options.b;
      }
      // The game index landlord * 2 + side runs 0..5 and sits below the deal index, which is
      // shifted left by 8, so the games of one deal get different seeds.
      const std::uint64_t seed = bots::Mix64(options.seed ^ (static_cast<std::uint64_t>(d) << 8) ^
                                             static_cast<std::uint64_t>(landlord * 2 + (aIsLandlord ? 1 : 0)));
      const auto points = PlayGame(deal, options.wildCards, landlord, seats, seatIsA, seed, result);
      // A guarded game returns all zeros, so it counts as a landlord loss in the win tallies.
      const bool landlordWon = points[static_cast<std::size_t>(landlord)] > 0;
      for (int seat = 0; seat < 3; ++seat) {
        if (seatIsA[static_cast<std::size_t>(seat)]) aPoints += static_cast<double>(points[static_cast<std::size_t>(seat)]);
      }
      if (aIsLandlord) {
        ++result.aLandlordGames;
        result.aLandlordWins += landlordWon ? 1 : 0;
      } else {
        ++result.bLandlordGames;
        result.bLandlordWins += landlordWon ? 1 : 0;
      }
    }
  }
  return aPoints;
}

// Decision times are appended. The longest wall time is kept, and the slowest processor time is
// kept together with its situation text.
void Merge(MatchResult::Timing& into, const MatchResult::Timing& from) {
  into.decisionMicros.insert(into.decisionMicros.end(), from.decisionMicros.begin(), from.decisionMicros.end());
  into.longestWallMicros = std::max(into.longestWallMicros, from.longestWallMicros);
  if (from.slowestMicros > into.slowestMicros) {
    into.slowestMicros = from.slowestMicros;
    into.slowest = from.slowest;
  }
}

}  // namespace

MatchResult PlayMatch(const MatchOptions& options) {
  // Every deal is played on its own, so threads take every n-th deal and the
  // results are put back in deal order: the figures do not depend on the
  // number of threads.
  const int threads = std::clamp(options.threads, 1, 64);
  std::vector<MatchResult> parts(static_cast<std::size_t>(threads));
  std::vector<double> points(static_cast<std::size_t>(options.deals));
  auto work = [&](int t) {
    // Thread t takes deals t, t + threads, and so on. With 3 threads and 7 deals, thread 0 plays
    // deals 0, 3 and 6.
    for (int d = t; d < options.deals; d += threads) {
      // Each thread writes only its own part and its own deals' slots in points, so the threads
      // need no lock.
      points[static_cast<std::size_t>(d)] = PlayDeal(options, d, parts[static_cast<std::size_t>(t)]);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  // The calling thread does share 0 itself rather than idling while the pool runs.
  work(0);
  for (auto& th : pool) th.join();

  MatchResult result;
  for (const MatchResult& p : parts) {
    result.aLandlordGames += p.aLandlordGames;
    result.aLandlordWins += p.aLandlordWins;
    result.bLandlordGames += p.bLandlordGames;
    result.bLandlordWins += p.bLandlordWins;
    result.refused += p.refused;
    result.longGames += p.longGames;
    Merge(result.aTiming, p.aTiming);
    Merge(result.bTiming, p.bTiming);
  }
  result.aPointsPerDeal = std::move(points);
  result.deals = options.deals;
  return result;
}

}  // namespace velmora::arena
