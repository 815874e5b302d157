// The round on the client core: a deal packet from the socket to the finished
// scene, a whole calling phase, and the play: a right-click play to its
// packet queued, a relay packet to the scene updated, and the hint button's
// first and later presses; each with the allocations it makes.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

#include "alloc_counter.h"
#include "client/view/table_presentation.h"
#include "fakes/fake_platform.h"
#include "round/round_packets.h"

namespace {

using velmora::fakes::FakePlatform;
using velmora::wire::Packet;
namespace packets = velmora::testing;
using packets::Card;
using packets::Id;
using packets::Wild;

Packet DealPacket() {
  return packets::DealPacket(packets::SeventeenCards(), Card(7), 4, {Card(7, 1), Card(7, 2), Card(7, 4), Card(7, 8)});
}

Packet LandlordCall(std::uint8_t asked, std::uint8_t announced, std::uint8_t code, std::uint8_t question) {
  Packet p = packets::Command3(asked, announced, code, question);
  packets::WriteBottom(p, {Card(10, 2), Card(11, 2), Card(12, 2)}, 15);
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
    receive(packets::SeatPacket{.coins = 5000}.build());
    receive(packets::SeatPacket{.describedMask = 2, .account = "bob", .coins = 5000}.build());
    receive(packets::SeatPacket{.describedMask = 4, .account = "carol", .coins = 5000}.build());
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

// ---- the play -----------------------------------------------------------------

// The local player as landlord with 20 cards, two of them wild (the 9s):
// W W 2 A K K Q J 10 10 8 7 7 6 5 5 4 4 3 3.
class PlayingTable : public SeatedTable {
 public:
  PlayingTable() { newRound(); }

  void newRound() {
    client->resetTableDisplay();  // as between two rounds: the played cards are cleared
    const std::array<packets::CardValue, 17> hand{
        Id(Wild(Card(9, 1)), 1), Id(Wild(Card(9, 2)), 2), Id(Card(15, 1), 3),  Id(Card(14, 1), 4),
        Id(Card(13, 4), 5),      Id(Card(11, 1), 6),      Id(Card(10, 1), 7),  Id(Card(10, 2), 8),
        Id(Card(8, 1), 9),       Id(Card(7, 1), 10),      Id(Card(7, 2), 11),  Id(Card(6, 4), 12),
        Id(Card(5, 1), 13),      Id(Card(5, 2), 14),      Id(Card(4, 1), 15),  Id(Card(4, 8), 16),
        Id(Card(3, 1), 17)};
    client->onServerPacket(packets::DealPacket(
        hand, Card(9, 1), 4, {Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))}));
    Packet landlord = packets::Command3(0, 1, 16, 0);
    packets::WriteBottom(landlord, {Id(Card(13, 1), 40), Id(Card(12, 2), 41), Id(Card(3, 2), 42)}, 10);
    client->onServerPacket(landlord);
    openOwnLead();
    client->onLeftClick({"MainForm", "Operation", 5});  // the bottom cards stand raised: lower them
  }
  // A new trick led by the local player.
  void openOwnLead() { client->onServerPacket(ownLead_); }
  int ownCards() const { return client->round().slots[0].cardCount; }
  // Raises the last (lowest) card of the hand.
  void raiseLowest() {
    const auto& own = client->round().slots[0];
    client->onLeftButtonDown({"MainForm", "cardImage0", own.cards[own.cardCount - 1].imageIndex}, 0, 0);
  }
  void forgetWrittenPackets() {
    if (fake.socket.written.size() > (1u << 20)) fake.socket.written.clear();
  }

 private:
  const Packet ownLead_ = packets::Relay(1, 1, true);
};

// Runs `operation` once per iteration on the manual clock, and counts only
// its allocations; `prepare` (untimed) brings the table to where it starts.
template <typename Prepare, typename Operation>
void TimeEach(benchmark::State& state, Prepare prepare, Operation operation) {
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    prepare();
    const std::uint64_t before = velmora::bench::AllocationCount();
    const auto start = std::chrono::steady_clock::now();
    operation();
    const auto end = std::chrono::steady_clock::now();
    allocations += velmora::bench::AllocationCount() - before;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["allocs_per_op"] = benchmark::Counter(double(allocations) / double(state.iterations()));
}

// SubmitPlay: a raised single, the right-click, the play packet queued and
// the card laid on the table.
void BM_RightClickPlayToPacketQueued(benchmark::State& state) {
  PlayingTable table;
  table.client->sound().effectsOn = state.range(0) != 0;
  int cardsBefore = 0;
  std::int64_t played = 0;
  TimeEach(
      state,
      [&] {
        if (table.ownCards() < 2) table.newRound();
        table.openOwnLead();
        table.raiseLowest();
        table.forgetWrittenPackets();
        cardsBefore = table.ownCards();
      },
      [&] { table.client->onRightClick({"MainForm", "Pic1", 0}); });
  played += table.ownCards() < cardsBefore;
  if (played == 0) state.SkipWithError("the last right-click played nothing");
}
BENCHMARK(BM_RightClickPlayToPacketQueued)->ArgName("effects")->Arg(1)->Arg(0)->UseManualTime();

// An opponent's relayed play to the scene: bob plays a pair with a wild card
// (its frame laid), the turn passes to carol.
void BM_RelayPacketToScene(benchmark::State& state) {
  PlayingTable table;
  table.client->sound().effectsOn = state.range(0) != 0;
  const Packet bobsPair = packets::Relay(2, 4, false, {Card(6, 1), Wild(Card(9, 4)) | (6 << 4)}, 2);
  const Packet newTrick = packets::Relay(4, 2, true);
  TimeEach(
      state,
      [&] {
        if (table.client->round().slots[1].cardCount < 2) table.newRound();
        table.client->onServerPacket(newTrick);  // clears the table; bob leads
      },
      [&] { table.client->onServerPacket(bobsPair); });
  if (table.client->ended()) state.SkipWithError(table.client->endReason().c_str());
}
BENCHMARK(BM_RelayPacketToScene)->ArgName("effects")->Arg(1)->Arg(0)->UseManualTime();

// The hint button on the 20-card hand with two wild cards, following
// carol's straight 3..7: the first press of a turn searches the hints,
// later presses step through them.
void FollowCarolsStraight(PlayingTable& table) {
  if (table.client->round().slots[2].cardCount < 5) table.newRound();
  table.client->onServerPacket(packets::Relay(2, 4, true));  // a new trick: carol leads
  table.client->onServerPacket(
      packets::Relay(4, 1, false, {Card(7, 4), Card(6, 4), Card(5, 4), Card(4, 4), Card(3, 4)}, 3));
}

void BM_HintFirstPress(benchmark::State& state) {
  PlayingTable table;
  table.client->sound().effectsOn = state.range(0) != 0;
  TimeEach(
      state, [&] { FollowCarolsStraight(table); },
      [&] { table.client->onLeftClick({"MainForm", "Operation", 1}); });
  state.counters["hints"] = table.client->play().hints.count;
  if (table.client->play().hints.count == 0) state.SkipWithError("no hints were found");
}
BENCHMARK(BM_HintFirstPress)->ArgName("effects")->Arg(1)->Arg(0)->UseManualTime();

void BM_HintLaterPress(benchmark::State& state) {
  PlayingTable table;
  table.client->sound().effectsOn = state.range(0) != 0;
  FollowCarolsStraight(table);
  table.client->onLeftClick({"MainForm", "Operation", 1});
  TimeEach(
      state, [] {}, [&] { table.client->onLeftClick({"MainForm", "Operation", 1}); });
  if (table.client->play().hints.count == 0) state.SkipWithError("no hints were found");
}
BENCHMARK(BM_HintLaterPress)->ArgName("effects")->Arg(1)->Arg(0)->UseManualTime();

}  // namespace
