// The chat on the client core: one relayed line from the dispatcher to the
// history and the table, and the history's line wrapping on its own.
#include <benchmark/benchmark.h>

#include <memory>

#include "alloc_counter.h"
#include "client/chat/chat_text.h"
#include "fakes/fake_platform.h"
#include "wire/text.h"

namespace {

using velmora::wire::Packet;

const std::string kWideLine = "今天手气真好，连着三把都拿到了炸弹，对面的地主一定很郁闷吧哈哈哈哈哈哈哈哈哈哈";

void BM_ChatLineReceived(benchmark::State& state) {
  velmora::fakes::FakePlatform fake;
  auto client = fake.makeClient();
  client->load("alice$code123$127.0.0.1$8000$Table 1$0$$0$$$");
  fake.advance(300);
  client->round().slots[0].seatMask = 1;
  client->seating().info[0].nickname = "alice";
  client->seating().info[1].nickname = "bob";
  Packet line = Packet::withCommand(19, 2);
  line[11] = state.range(0) != 0 ? 1 : 0;  // a private line to us, or a public one
  velmora::wire::writeText(line, {16, 200}, "bob说道： " + kWideLine);
  auto& history = client->scene().control("Talk", "Text1").lines;
  const std::uint64_t before = velmora::bench::AllocationCount();
  for (auto _ : state) {
    client->onServerPacket(line);
    history.clear();
  }
  state.counters["allocs_per_line"] =
      benchmark::Counter(double(velmora::bench::AllocationCount() - before) / double(state.iterations()));
}
BENCHMARK(BM_ChatLineReceived)->Arg(0)->Arg(1);

void BM_WrapChatLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velmora::client::chat::wrapChatLine(kWideLine, 44));
}
BENCHMARK(BM_WrapChatLine);

}  // namespace
