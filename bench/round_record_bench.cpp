// The settlement's transaction with and without the round's record beside
// it (a real SQLite file, WAL as the server opens it), and the record's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "server/store/sqlite/sqlite_store.h"
#include "server/table/table.h"

namespace {

using namespace velmora::server;

// A settled round's row as a bot table writes it.
RoundRow sampleRow() {
  struct Host final : TableHost {
    void deliver(SessionId, const velmora::wire::Packet&) override {}
    Account takeBot() override {
      Account a;
      a.name = "bot-" + std::to_string(++bots);
      a.nickname = a.name;
      a.coins = 10000;
      a.bot = true;
      return a;
    }
    void releaseBot(const std::string&) override {}
    void recordSettlement(SettlementRequest request, SettlementDone done) override {
      if (!row && request.round) row = std::move(request.round);
      done(std::nullopt);
    }
    void refillBot(Account&) override {}
    void unseated(SessionId) override {}
    void log(const std::string&) override {}
    SteadyClock::time_point now() override { return {}; }
    int bots = 0;
    std::optional<RoundRow> row;
  } host;
  TableSettings settings;
  settings.botThinkMs = 1;
  settings.redealMs = 1;
  ManualScheduler scheduler;
  Table table(0, settings, scheduler, host, 5);
  table.fillWithBots();
  for (int i = 0; i < 100000 && !host.row; ++i) scheduler.advance(std::chrono::milliseconds(1));
  return host.row.value_or(RoundRow{});
}

void BM_Settlement(benchmark::State& state) {
  const bool withRecord = state.range(0) != 0;
  const auto path = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(path);
  {
    SqliteAccountStore store((path / "a.sqlite3").string(), 10000, defaultLevelThresholds());
    RoundRow row = sampleRow();
    // Three people: each seat gets its row in the "my rounds" table.
    for (int s = 0; s < 3; ++s) {
      row.seats[s].account = "p" + std::to_string(s);
      row.seats[s].bot = false;
      store.findOrCreate(row.seats[s].account);
    }
    SettlementRequest request;
    request.changes = {{"p0", 20, true, false}, {"p1", -10, false, true}, {"p2", -10, false, true}};
    request.summary = "bench";
    if (withRecord) request.round = row;
    std::uint64_t n = 0;
    for (auto _ : state) {
      request.roundId = roundId("bench", ++n);
      auto after = store.applySettlement(request);
      benchmark::DoNotOptimize(after);
    }
    state.counters["record_bytes"] = withRecord ? static_cast<double>(row.record.size()) : 0;
  }
  std::filesystem::remove_all(path);
}
BENCHMARK(BM_Settlement)->ArgName("record")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Settlements with their records written `batch` at a time, in one
// transaction with a savepoint each, as the database worker groups those
// that queue up under load. "settlement" is the time per settlement.
void BM_SettlementBatch(benchmark::State& state) {
  const auto batch = static_cast<std::size_t>(state.range(0));
  const auto path = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(path);
  {
    SqliteAccountStore store((path / "a.sqlite3").string(), 10000, defaultLevelThresholds());
    RoundRow row = sampleRow();
    std::vector<SettlementRequest> requests(batch);
    for (std::size_t i = 0; i < batch; ++i) {
      // Each table of the batch has its own three players.
      SettlementRequest& r = requests[i];
      for (int s = 0; s < 3; ++s) {
        const std::string name = "p" + std::to_string(i) + "s" + std::to_string(s);
        store.findOrCreate(name);
        r.changes.push_back({name, s == 0 ? 20 : -10, s == 0, s != 0});
      }
      r.summary = "bench";
      r.round = row;
      for (int s = 0; s < 3; ++s) {
        r.round->seats[s].account = r.changes[s].name;
        r.round->seats[s].bot = false;
      }
    }
    std::vector<const SettlementRequest*> pointers;
    for (const auto& r : requests) pointers.push_back(&r);
    std::uint64_t n = 0;
    for (auto _ : state) {
      for (auto& r : requests) r.roundId = roundId("bench", ++n);
      auto outcomes = store.applySettlements(pointers);
      benchmark::DoNotOptimize(outcomes);
    }
    state.counters["settlement"] = benchmark::Counter(static_cast<double>(batch),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  }
  std::filesystem::remove_all(path);
}
BENCHMARK(BM_SettlementBatch)->ArgName("batch")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
