// The round on the client core: a deal packet from the socket to the finished
// scene, and a whole calling phase, with the allocations each makes.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "alloc_counter.h"
#include "client/view/table_presentation.h"
#include "fakes/fake_platform.h"
#include "wire/byte_order.h"
#include "wire/text.h"

namespace {

using velmora::fakes::FakePlatform;
using velmora::wire::Packet;

Packet SeatPacket(std::uint8_t described, const char* account) {
  Packet p = Packet::withCommand(20, 1);
  velmora::wire::writeRawText(p, {16, 32}, account);
  velmora::wire::writeRawText(p, {48, 16}, "m2");
  velmora::wire::writeLE<std::uint64_t>(p, 96, 5000);
  velmora::wire::writeRawText(p, {168, 16}, account);
  p[226] = described;
  return p;
}

Packet DealPacket() {
  Packet p = Packet::withCommand(1, 1);
  velmora::wire::writeBE<std::int32_t>(p, 8, (7 << 8) | 1);
  for (int k = 0; k < 17; ++k) velmora::wire::writeLE<std::int32_t>(p, 16 + 4 * k, ((3 + k % 13) << 8) | (1 << (k % 4)));
  p[96] = 4;
  for (int k = 0; k < 4; ++k) velmora::wire::writeLE<std::int32_t>(p, 100 + 4 * k, (7 << 8) | (1 << k));
  return p;
}

Packet LandlordCall(std::uint8_t asked, std::uint8_t announced, std::uint8_t code, std::uint8_t question) {
  Packet p = Packet::withCommand(3, asked);
  p[9] = announced;
  p[11] = code;
  p.setSubCommand(question);
  for (int g = 0; g < 3; ++g) velmora::wire::writeLE<std::int32_t>(p, 16 + 4 * g, ((10 + g) << 8) | 2);
  p[31] = 15;
  return p;
}

struct SeatedTable {
  FakePlatform fake;
  velmora::client::TablePresentation presentation;
  std::unique_ptr<velmora::client::TableClient> client;

  SeatedTable() {
    client = fake.makeClient();
    client->setPresentation(presentation);
    client->load("alice$code123$127.0.0.1$8000$Table 1$0$$0$$$");
    fake.advance(300);
    Packet ok = Packet::withCommand(18);
    ok.setSubCommand(1);
    receive(ok);
    receive(SeatPacket(1, "alice"));
    receive(SeatPacket(2, "bob"));
    receive(SeatPacket(4, "carol"));
  }
  // From the socket through the rings and two pump ticks to the handler.
  void receive(const Packet& p) {
    fake.socket.deliver(p);
    fake.advance(100);
  }
};

void BM_DealPacketToScene(benchmark::State& state) {
  SeatedTable table;
  table.client->sound().effectsOn = state.range(0) != 0;
  const Packet deal = DealPacket();
  table.receive(deal);  // the scene's controls exist from here on
  const std::uint64_t before = velmora::bench::AllocationCount();
  for (auto _ : state) table.receive(deal);
  state.counters["allocs_per_deal"] =
      benchmark::Counter(double(velmora::bench::AllocationCount() - before) / double(state.iterations()));
}
BENCHMARK(BM_DealPacketToScene)->ArgName("effects")->Arg(1)->Arg(0);

// Deal, three questions with two announced give-ups, the local call by click
// and the landlord packet: six packets and one click per iteration.
void BM_CallingPhase(benchmark::State& state) {
  SeatedTable table;
  const Packet deal = DealPacket();
  const Packet askBob = LandlordCall(2, 0, 0, 16);
  const Packet bobGaveUp = LandlordCall(4, 2, 1, 16);
  const Packet carolGaveUp = LandlordCall(1, 4, 1, 16);
  const Packet landlord = LandlordCall(0, 1, 16, 0);
  auto phase = [&] {
    table.receive(deal);
    table.receive(askBob);
    table.receive(bobGaveUp);
    table.receive(carolGaveUp);
    table.client->onLeftClick({"MainForm", "btnCallLandlord", 0});
    table.fake.advance(100);
    table.receive(landlord);
    if (table.fake.socket.written.size() > (1u << 20)) table.fake.socket.written.clear();
  };
  phase();
  const std::uint64_t before = velmora::bench::AllocationCount();
  for (auto _ : state) phase();
  constexpr double kPackets = 5;
  state.counters["packets"] = benchmark::Counter(kPackets * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                             benchmark::Counter::kInvert);
  state.counters["allocs_per_packet"] =
      benchmark::Counter(double(velmora::bench::AllocationCount() - before) / (kPackets * double(state.iterations())));
}
BENCHMARK(BM_CallingPhase);

}  // namespace
