// The client core on the fake ports: the cost of one received packet through
// the rings and the pump, of queuing a chat packet, and of a whole client.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "fakes/fake_platform.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace {

using velmora::fakes::FakePlatform;
using velmora::wire::Packet;

constexpr const char* kLine = "alice$code123$127.0.0.1$8000$Table 1$0$$0$$$";

std::unique_ptr<velmora::client::TableClient> loggedIn(FakePlatform& fake) {
  auto client = fake.makeClient();
  client->load(kLine);
  fake.advance(300);
  Packet ok = Packet::withCommand(18);
  ok.setSubCommand(1);
  fake.socket.deliver(ok);
  fake.advance(100);
  return client;
}

// One server packet from the socket to its handler: two pump ticks.
void BM_ClientReceiveAndDispatch(benchmark::State& state) {
  FakePlatform fake;
  auto client = loggedIn(fake);
  Packet ready = Packet::withCommand(23);
  ready.setSubCommand(1);
  velmora::wire::writeRawText(ready, {16, 16}, "nobody");
  for (auto _ : state) {
    fake.socket.deliver(ready);
    fake.advance(100);
  }
  state.counters["dispatched"] = static_cast<double>(client->connection().packetsDispatched);
}
BENCHMARK(BM_ClientReceiveAndDispatch);

// A chat line of 30 Chinese characters encoded and queued, then written.
void BM_ClientChatSend(benchmark::State& state) {
  FakePlatform fake;
  auto client = loggedIn(fake);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "牌";
  for (auto _ : state) {
    client->connection().outgoingChatText = text;
    client->sendPacket(Packet::withCommand(19, 1));
    fake.advance(50);
    if (fake.socket.written.size() > (1u << 20)) fake.socket.written.clear();
  }
}
BENCHMARK(BM_ClientChatSend);

// Launching and logging in 100 clients in one process.
void BM_HundredClients(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<FakePlatform>> fakes;
    std::vector<std::unique_ptr<velmora::client::TableClient>> clients;
    for (int i = 0; i < 100; ++i) {
      fakes.push_back(std::make_unique<FakePlatform>());
      clients.push_back(loggedIn(*fakes.back()));
    }
    benchmark::DoNotOptimize(clients.back()->connection().loginConfirmed);
  }
  state.counters["bytes_per_client"] = sizeof(velmora::client::TableClient);
}
BENCHMARK(BM_HundredClients)->Unit(benchmark::kMillisecond);

}  // namespace
