// One table of three seats: seating, ready marks, the deal, the calling, the
// play, settlement, chat and departures. Single-threaded: everything runs on
// the caller's loop, timers through a Scheduler. The table knows players by
// seat and by an opaque session number; the server owns the connections.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bots/seat_view.h"
#include "cards/rules.h"
#include "server/store/account.h"
#include "server/store/account_store.h"
#include "server/table/calling.h"
#include "server/table/chat_flood.h"
#include "server/table/deal.h"
#include "server/table/round_record.h"
#include "server/table/settlement_rules.h"
#include "server/lobby_api/login_codes.h"
#include "server/net/scheduler.h"
#include "server/settings.h"
#include "wire/packet.h"

namespace velmora::server {

using SessionId = std::uint64_t;

// What a table needs from the server around it.
class TableHost {
 public:
  virtual ~TableHost() = default;
  virtual void deliver(SessionId session, const wire::Packet& packet) = 0;
  // A bot account not seated anywhere.
  virtual Account takeBot() = 0;
  virtual void releaseBot(const std::string& name) = 0;
  // One transaction for the whole settlement, off the table's loop: `done`
  // comes back on the loop (or at once) with the accounts afterwards, or
  // nothing when it failed and nothing changed. The host gives the request
  // its round id. `done` is not called once the host has stopped.
  using SettlementDone = std::function<void(std::optional<std::vector<Account>>)>;
  virtual void recordSettlement(SettlementRequest request, SettlementDone done) = 0;
  // A round that ended without a settlement (everybody gave up, a player
  // left): its record is kept, marked abandoned.
  virtual void recordAbandonedRound(RoundRow round) { (void)round; }
  // A bot short of coins is given the start grant again.
  virtual void refillBot(Account& bot) = 0;
  // The table has unseated this human (it lacked coins); the connection ends.
  virtual void unseated(SessionId session) = 0;
  virtual void log(const std::string& line) = 0;
  // A line about what the player of `session` sent: the server may hold such
  // lines back when one peer sends too many.
  virtual void logAbout(SessionId session, const std::string& line) { (void)session, log(line); }
  virtual SteadyClock::time_point now() = 0;
  // Every packet the table addresses to a seat, whoever sits there (or
  // nobody): spectators of that seat follow the table through it.
  virtual void watched(int table, int seat, const wire::Packet& packet) { (void)table, (void)seat, (void)packet; }
  // The round has ended, settled or abandoned (called from inside the
  // table's action: the host must not re-enter the table from here).
  virtual void roundEnded(int table) { (void)table; }
  // Runs `work` where it cannot hold up the event loop (a bot's search), then
  // the continuation it returns back on the loop; false when it cannot take
  // the work now. Here both run at once, in place: the server hands the work
  // to its bot workers.
  virtual bool offLoop(std::function<std::function<void()>()> work) {
    work()();
    return true;
  }
  // False while the server is shutting down: a table whose players are all
  // ready waits instead of dealing.
  virtual bool newRoundsAllowed() { return true; }
  // How long a bot took to choose its play (for the metrics).
  virtual void botDecided(std::chrono::nanoseconds took) { (void)took; }
};

enum class Phase : std::uint8_t { Waiting, Calling, Playing };

class Table final : private CallingTable {
 public:
  Table(int id, const TableSettings& settings, Scheduler& scheduler, TableHost& host, std::uint64_t seed);
  ~Table() override;

  int id() const { return id_; }
  Phase phase() const { return phase_; }
  // Settling counts as in progress: the round ends for the players when the
  // settlement reaches them.
  bool roundInProgress() const { return phase_ != Phase::Waiting; }
  // The last card is down and the settlement is being recorded.
  bool settling() const { return settling_; }
  // A human may sit down: a seat is free and no round is running.
  bool hasRoomForHuman() const;
  int humanCount() const;
  int occupiedCount() const;

  // Seats a human; returns the seat or -1.
  int seatHuman(const Account& account, SessionId session);
  // Seats bots in every free seat at once (the bot-fill timer does this).
  void fillWithBots();
  // The human at `seat` is gone: left the table or lost the connection.
  void leave(int seat);
  // A packet from the human at `seat` (everything but login and keep-alive).
  void onPacket(int seat, const wire::Packet& packet);
  // A chat line from a spectator of the table: it goes to the whole table
  // in the server's own voice (the text names its writer), never privately.
  void onSpectatorChat(const std::string& account, const wire::Packet& packet);

  // Whether the player at `seat` may stay silent now: during a round the
  // server's clocks act for it, and a ready player waits for the others.
  bool waitsForOthers(int seat) const;

  // Read access for tests, the benchmark and the log.
  std::span<const cards::CardValue> hand(int seat) const;
  const Account& account(int seat) const { return seats_[seat].account; }
  bool occupied(int seat) const { return seats_[seat].occupied; }
  bool isBot(int seat) const { return seats_[seat].bot; }
  bool ready(int seat) const { return seats_[seat].ready; }
  int landlord() const { return landlord_; }
  const DoublingCalls& doubling() const { return doubling_; }
  int turn() const { return turn_; }
  const cards::LastPlay& lastPlay() const { return last_; }
  const cards::WildFacts& wild() const { return wild_; }
  // Every card played this round, as dealt.
  std::span<const cards::CardValue> playedCards() const { return played_.cards(); }
  std::uint64_t roundsSettled() const { return roundsSettled_; }
  std::uint64_t roundsDealt() const { return roundsDealt_; }

 private:
  struct Seat {
    bool occupied = false;
    bool bot = false;
    bool ready = false;
    SessionId session = 0;
    Account account;
    std::array<cards::CardValue, cards::kMaxPlayCards> cards{};
    int count = 0;
    int plays = 0;
    TimerId readyTimer = 0;
    ChatFlood chat;
  };

  // CallingTable
  void broadcast(const wire::Packet& packet) override;
  void tell(int seat, const wire::Packet& packet) override { sendTo(seat, packet); }
  void askSeat(int seat, std::chrono::seconds clientClock) override;
  std::span<const cards::CardValue, 3> bottomCards() const override;
  void landlordChosen(int seat, std::int64_t baseScore, const wire::Packet& reveal) override;
  void beginPlay(const DoublingCalls& doubling) override;
  std::uint32_t randomBelow(std::uint32_t bound) override { return random_.below(bound); }
  void abandonCalling() override;
  void noteCall(int seat, const char* kind, int value) override { recorder_.call(seat, kind, value); }

  void sendTo(int seat, const wire::Packet& packet);
  void announceSeat(int seat);
  void seatBot(int seat);
  void scheduleBotFill();
  void scheduleBotReady(int seat);
  void markReady(int seat);
  void startRound();
  void startTurn(int seat);
  std::chrono::seconds playClock(int seat) const;
  void actAfterThink(int seat);
  void onTurnClock(int seat);
  void onPlayPacket(int seat, const wire::Packet& packet);
  void applyPlay(int seat, const cards::ComboType type, std::span<const cards::CardValue> played,
                 const cards::Reading& reading);
  void applyPass(int seat);
  void actForSilentPlayer(int seat);
  void botPlays(int seat);
  void botChose(int seat, const bots::PlayChoice& choice);
  void settle(int winner);
  void finishSettlement(SettlementAmounts amounts, const RoundFacts& facts, const std::string& summary,
                        std::optional<std::vector<Account>> after);
  void checkCoins();
  void abandonRound(int leaverSeat);
  void clearRound();
  void cancelTurnTimers();
  void onChat(int seat, const wire::Packet& packet);
  // Whether a line from `who` passes its flood limit; the first line dropped
  // of a flood is written to the log.
  bool chatAllowed(ChatFlood& flood, const std::string& who);
  void removeOccupant(int seat);
  std::string describe(int seat) const;
  // round_keeping.cpp: the round's record at its start and at its end.
  void beginRecord();
  void keepAbandonedRound(std::string_view why);
  void logRefusal(int seat, const std::string& line);

  int id_;
  const TableSettings& settings_;
  Scheduler& scheduler_;
  TableHost& host_;
  Random random_;
  std::array<Seat, 3> seats_{};
  Phase phase_ = Phase::Waiting;
  std::unique_ptr<CallingProtocol> calling_;
  Deal deal_;
  cards::WildFacts wild_;
  int landlord_ = -1;
  // The base score of the round as the landlord packet carried it; the
  // settlement counts from the same figure the score sheet shows.
  std::int64_t roundBaseScore_ = 0;
  // What the calling added to the stakes (blind grab, doubling calls).
  DoublingCalls doubling_;
  int turn_ = -1;
  int lastOwner_ = -1;
  cards::LastPlay last_;
  bots::PlayedCards played_;
  bots::PassLog passes_;
  bots::BotLevel botLevel_;
  std::uint64_t botSeed_;
  // Counts the turns: a search that comes back after its turn is over is dropped.
  std::uint64_t turnSerial_ = 0;
  // Held while the table exists; a search's answer checks it on the loop.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  int softBombs_ = 0;
  int hardBombs_ = 0;
  TimerId turnTimer_ = 0;
  TimerId thinkTimer_ = 0;
  TimerId fillTimer_ = 0;
  TimerId redealTimer_ = 0;
  RoundRecorder recorder_;
  std::uint64_t roundsSettled_ = 0;
  std::uint64_t roundsDealt_ = 0;
  // Spectators' flood limits by account; the table forgets them when it empties.
  std::map<std::string, ChatFlood, std::less<>> spectatorChat_;
  bool settling_ = false;
  // Seats whose player left while the settlement was being recorded: they
  // leave once it is done, as between rounds.
  std::array<bool, 3> leaveAfterSettling_{};
};

}  // namespace velmora::server
