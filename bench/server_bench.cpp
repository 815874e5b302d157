// Bot-only rounds on one table: no sockets, no think delay, virtual time.
// One iteration is one complete round, from the deal to the settlement.
#include <benchmark/benchmark.h>

#include <map>

#include "alloc_counter.h"
#include "server/metrics/relay_times.h"
#include "server/table/table.h"

namespace {

using namespace velmora::server;

class QuietHost final : public TableHost {
 public:
  void deliver(SessionId, const velmora::wire::Packet&) override {}
  Account takeBot() override {
    Account a;
    a.name = "bot-" + std::to_string(++bots_);
    a.coins = 1'000'000'000;
    a.bot = true;
    accounts_[a.name] = a;
    return a;
  }
  void releaseBot(const std::string&) override {}
  void recordSettlement(SettlementRequest request, SettlementDone done) override {
    std::vector<Account> after;
    for (const auto& c : request.changes) {
      Account& a = accounts_[c.name];
      a.coins += c.coinsDelta;
      after.push_back(a);
    }
    done(std::move(after));
  }
  void refillBot(Account& bot) override { bot.coins = 1'000'000'000; }
  void unseated(SessionId) override {}
  void log(const std::string&) override {}
  SteadyClock::time_point now() override { return SteadyClock::time_point{}; }

 private:
  int bots_ = 0;
  std::map<std::string, Account> accounts_;
};

void BM_BotOnlyRounds(benchmark::State& state) {
  TableSettings settings;
  settings.botThinkMs = 0;
  settings.redealMs = 0;
  settings.wildCardCount = static_cast<int>(state.range(0));
  settings.calling = static_cast<CallingKind>(state.range(1));
  ManualScheduler scheduler;
  QuietHost host;
  Table table(0, settings, scheduler, host, 20261212);
  table.fillWithBots();
  std::uint64_t deals = 0;
  for (auto _ : state) {
    const auto target = table.roundsSettled() + 1;
    const auto dealtBefore = table.roundsDealt();
    while (table.roundsSettled() < target) scheduler.runUntilIdle(1);
    deals += table.roundsDealt() - dealtBefore;
  }
  state.counters["rounds_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["deals_per_round"] = static_cast<double>(deals) / static_cast<double>(state.iterations());
}
// Calling protocol 0 = call the landlord, 1 = score bidding, 2 = blind grab
// with doubling calls.
BENCHMARK(BM_BotOnlyRounds)
    ->ArgsProduct({{0, 4}, {0, 1, 2}})
    ->ArgNames({"wild_cards", "calling"})
    ->Unit(benchmark::kMicrosecond);

// What the relay histogram costs a play when metrics are served: its two
// clock readings and its count, for a turn of `range(0)` plays (the
// handler posted once a turn included). Without --metrics none of it runs.
void BM_RelayTimesPerPlay(benchmark::State& state) {
  asio::io_context io;
  Histogram relay;
  RelayTimes times(io, relay);
  const auto perTurn = state.range(0);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = velmora::bench::AllocationCount();
    for (std::int64_t k = 0; k < perTurn; ++k) times.relayed(RelayTimes::Clock::now());
    io.poll();
    io.restart();
    allocations += velmora::bench::AllocationCount() - before;
  }
  state.SetItemsProcessed(state.iterations() * perTurn);
  state.counters["allocations_per_play"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * perTurn);
  benchmark::DoNotOptimize(relay.count());
}
BENCHMARK(BM_RelayTimesPerPlay)->ArgName("plays_per_turn")->Arg(1)->Arg(64);

}  // namespace
