// A table on virtual time with a host that records every packet: the play
// rules can be driven move by move without sockets.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "server/table/table.h"

namespace velmora::testing {

using server::Account;
using wire::Packet;

class RecordingHost final : public server::TableHost {
 public:
  void deliver(server::SessionId session, const Packet& packet) override { inbox[session].push_back(packet); }
  Account takeBot() override;
  void releaseBot(const std::string& name) override { botsSeated.erase(name); }
  void recordSettlement(server::SettlementRequest request, SettlementDone done) override;
  void recordAbandonedRound(server::RoundRow round) override { rounds.push_back(std::move(round)); }
  void refillBot(Account& bot) override { bot.coins = 10000; }
  void unseated(server::SessionId session) override { unseatedSessions.push_back(session); }
  void log(const std::string& line) override { logLines.push_back(line); }
  server::SteadyClock::time_point now() override { return server::SteadyClock::time_point(clock); }
  // Off-loop work runs at once, or with `holdOffLoop` waits in `offLoopWork`
  // until the test runs it.
  bool offLoop(std::function<std::function<void()>()> work) override {
    if (!holdOffLoop) return server::TableHost::offLoop(std::move(work));
    offLoopWork.push_back(std::move(work));
    return true;
  }

  Account human(const std::string& name, std::int64_t coins = 10000);
  // Packets of one command that `session` received.
  std::vector<Packet> received(server::SessionId session, std::uint8_t command) const;

  std::map<server::SessionId, std::vector<Packet>> inbox;
  std::map<std::string, Account> accounts;
  std::set<std::string> botsSeated;
  std::vector<server::SessionId> unseatedSessions;
  std::vector<std::string> logLines;
  std::vector<std::vector<server::AccountChange>> settlements;
  // Every round's record handed over, settled or abandoned, in order.
  std::vector<server::RoundRow> rounds;
  std::chrono::milliseconds clock{1'000'000};
  bool failSettlement = false;
  bool holdOffLoop = false;
  std::vector<std::function<std::function<void()>()>> offLoopWork;
};

struct TableRig {
  explicit TableRig(server::TableSettings settings = defaults(), std::uint64_t seed = 99);
  static server::TableSettings defaults();

  // Seats three humans with sessions 1, 2, 3 at seats 0, 1, 2.
  void seatThreeHumans();
  void allReady();
  // Runs timers due now (bot moves with no think delay, re-deals).
  void settle() { scheduler.advance(std::chrono::milliseconds(0)); }

  server::TableSettings settings;
  server::ManualScheduler scheduler;
  RecordingHost host;
  std::unique_ptr<server::Table> table;
};

Packet startRequest();
Packet callAnswer(bool take);
Packet passPacket();
// A play packet for `cards` (position order, wild cards with their stood-for
// rank in the high nibble of byte 0).
Packet playPacket(cards::ComboType type, std::span<const cards::CardValue> cards);

}  // namespace velmora::testing
