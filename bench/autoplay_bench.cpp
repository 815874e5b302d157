// Auto-play's decision time per play turn: the table read into the bots'
// view and the move-based policy's choice, over fixed seeded deals (leading
// and following, landlord and farmer). The pause before the answer is not
// part of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "cards/card.h"
#include "client/autoplay/turn_answers.h"
#include "fakes/fake_platform.h"

namespace {

using velmora::client::CardValue;

struct Position {
  std::array<CardValue, 20> hand{};
  int handCount = 0;
  bool landlord = false;
  velmora::cards::LastPlay last;
};

// A shuffled deck of dealt cards with four wild cards of a drawn rank; the
// hand takes 17 (20 for a landlord) and, every other position, the table
// holds a pair the hand must beat.
std::vector<Position> SeededPositions(int count) {
  std::vector<Position> positions;
  std::mt19937 random(20261213);
  for (int n = 0; n < count; ++n) {
    std::vector<CardValue> deck;
    const int wildRank = 3 + static_cast<int>(random() % 13);
    for (int rank = 3; rank <= 15; ++rank)
      for (int suit = 0; suit < 4; ++suit)
        deck.push_back(velmora::cards::MakeCard(static_cast<std::uint8_t>(rank), static_cast<std::uint8_t>(suit),
                                                rank == wildRank, static_cast<std::uint8_t>(deck.size() + 1)));
    deck.push_back(velmora::cards::MakeCard(16, 0, false, 53));
    deck.push_back(velmora::cards::MakeCard(17, 0, false, 54));
    std::shuffle(deck.begin(), deck.end(), random);
    Position p;
    p.landlord = n % 3 == 0;
    p.handCount = p.landlord ? 20 : 17;
    std::copy_n(deck.begin(), p.handCount, p.hand.begin());
    if (n % 2 == 1) {
      p.last.type = velmora::cards::ComboType::Pair;
      p.last.count = 2;
      p.last.ranks[0] = p.last.ranks[1] = static_cast<velmora::cards::RankValue>(3 + n % 10);
    }
    positions.push_back(p);
  }
  return positions;
}

void BM_AutoPlayDecision(benchmark::State& state) {
  velmora::fakes::FakePlatform fake;
  auto client = fake.makeClient();
  auto& round = client->round();
  round.wildRankValue = velmora::cards::MakeCard(9, 0);
  round.wildCardCount = 4;
  const std::vector<Position> positions = SeededPositions(64);
  std::size_t next = 0;
  std::int64_t passes = 0;
  for (auto _ : state) {
    const Position& p = positions[next++ % positions.size()];
    auto& own = round.slots[0];
    own.cardCount = static_cast<std::int16_t>(p.handCount);
    for (int k = 0; k < p.handCount; ++k) own.cards[k].value = p.hand[k];
    own.isLandlord = p.landlord;
    round.slots[1].isLandlord = !p.landlord;
    round.slots[1].cardCount = p.landlord ? 17 : 20;
    round.slots[2].cardCount = 17;
    client->play().lastPlay = p.last;
    const velmora::bots::PlayChoice choice = velmora::client::DecidePlay(*client);
    passes += choice.pass ? 1 : 0;
    benchmark::DoNotOptimize(choice);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_AutoPlayDecision)->Unit(benchmark::kMicrosecond);

}  // namespace
