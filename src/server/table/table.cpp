/*
 * Runs one three-seat table through its rounds. Humans sit, bots fill the empty seats after a
 * delay, and once all three are ready a round is dealt. The calling protocol then names a
 * landlord, and the seats play in turn until one hand is empty. Every delay is a scheduler
 * callback that captures this table, and each handle is zeroed when its callback fires or is
 * cancelled. phase_, turn_, last_ and lastOwner_ decide which packets and callbacks still have
 * effect. Every outgoing packet passes through sendTo(), and the round is fed to recorder_ as it
 * goes.
 */
#include "server/table/table.h"

#include <algorithm>

#include "bots/policy.h"
#include "bots/random_mix.h"
#include "server/table/bot_driver.h"
#include "server/table/packets.h"
#include "server/table/play_judge.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::server {
namespace {

using wire::Command;
using wire::toByte;
using std::chrono::milliseconds;

constexpr std::uint8_t kPass = 1;
constexpr std::uint8_t kPlay = 2;

}  // namespace

// The bots get a seed derived from the table's seed, kept apart from random_, which deals and
// picks the first asked seat.
Table::Table(int id, const TableSettings& settings, Scheduler& scheduler, TableHost& host, std::uint64_t seed)
    : id_(id),
      settings_(settings),
      scheduler_(scheduler),
      host_(host),
      random_(seed),
      botLevel_(botLevelOf(id, settings)),
      botSeed_(bots::Mix64(seed ^ 0xB07ull)) {
  // The calling protocol is chosen from the table's id and settings and is given this table to act
  // on.
  calling_ = makeCallingProtocol(callingKindOf(id, settings_), *this, settings_);
}

// Every pending callback captures this table, so all of them are cancelled before it is destroyed.
Table::~Table() {
  cancelTurnTimers();
  scheduler_.cancel(fillTimer_);
  scheduler_.cancel(redealTimer_);
  for (auto& seat : seats_) scheduler_.cancel(seat.readyTimer);
}

// ---- seating ---------------------------------------------------------------

bool Table::hasRoomForHuman() const { return phase_ == Phase::Waiting && occupiedCount() < 3; }

int Table::humanCount() const {
  return static_cast<int>(std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.occupied && !s.bot; }));
}

int Table::occupiedCount() const {
  return static_cast<int>(std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.occupied; }));
}

// The first count cards of the seat's fixed array: 17 after the deal, 20 for the landlord once the
// bottom is added.
std::span<const cards::CardValue> Table::hand(int seat) const {
  return std::span(seats_[seat].cards.data(), static_cast<std::size_t>(seats_[seat].count));
}

void Table::logRefusal(int seat, const std::string& line) { host_.logAbout(seats_[seat].session, line); }

std::string Table::describe(int seat) const {
  return "table " + std::to_string(id_) + " seat " + std::to_string(seat) + " (" + seats_[seat].account.name + ")";
}

int Table::seatHuman(const Account& account, SessionId session) {
  // Returns -1 when a round runs or all seats are taken. Otherwise a free seat exists, so the loop
  // below stops at the lowest one.
  if (!hasRoomForHuman()) return -1;
  int seat = 0;
  while (seats_[seat].occupied) ++seat;
  Seat& s = seats_[seat];
  // The seat is reset first, so nothing from an earlier occupant remains.
  s = Seat{};
  s.occupied = true;
  s.session = session;
  s.account = account;
  // The newcomer learns every seated player, itself included; the others
  // learn the newcomer.
  for (int other = 0; other < 3; ++other)
    if (seats_[other].occupied) sendTo(seat, seatInfo(seats_[other].account, other, seats_[other].ready, seat));
  for (int other = 0; other < 3; ++other)
    if (other != seat && seats_[other].occupied) sendTo(other, seatInfo(account, seat, false, other));
  scheduleBotFill();
  return seat;
}

void Table::scheduleBotFill() {
  // No second timer is set while one is pending, so repeated seating or leaving does not stack
  // fills.
  if (occupiedCount() == 3 || humanCount() == 0 || fillTimer_ != 0) return;
  fillTimer_ = scheduler_.after(milliseconds(settings_.botFillMs), [this] {
    fillTimer_ = 0;
    // The table may have started a round, or lost its last human, during the delay.
    if (phase_ == Phase::Waiting && humanCount() > 0) fillWithBots();
  });
}

void Table::fillWithBots() {
  for (int seat = 0; seat < 3; ++seat)
    if (!seats_[seat].occupied) seatBot(seat);
}

void Table::seatBot(int seat) {
  Seat& s = seats_[seat];
  s = Seat{};
  s.occupied = true;
  s.bot = true;
  // The bot account comes from the host and goes back to it in removeOccupant().
  s.account = host_.takeBot();
  announceSeat(seat);
  scheduleBotReady(seat);
}

void Table::announceSeat(int seat) {
  for (int other = 0; other < 3; ++other)
    if (seats_[other].occupied) sendTo(other, seatInfo(seats_[seat].account, seat, seats_[seat].ready, other));
}

void Table::scheduleBotReady(int seat) {
  Seat& s = seats_[seat];
  // A seat has at most one pending ready timer.
  scheduler_.cancel(s.readyTimer);
  s.readyTimer = scheduler_.after(milliseconds(settings_.botThinkMs), [this, seat] {
    seats_[seat].readyTimer = 0;
    // The seat may have been emptied or given to someone else during the think time.
    if (seats_[seat].occupied && seats_[seat].bot) markReady(seat);
  });
}

void Table::removeOccupant(int seat) {
  Seat& s = seats_[seat];
  scheduler_.cancel(s.readyTimer);
  if (s.bot) host_.releaseBot(s.account.name);
  s = Seat{};
}

void Table::leave(int seat) {
  // Bots and invalid or empty seats cannot leave this way.
  if (seat < 0 || seat > 2 || !seats_[seat].occupied || seats_[seat].bot) return;
  if (settling_) {
    // Its share of the round is being recorded: it leaves once that is done.
    leaveAfterSettling_[seat] = true;
    return;
  }
  // The name is copied because removeOccupant() resets the seat before playerLeft() is no longer
  // needed.
  const std::string name = seats_[seat].account.name;
  if (roundInProgress()) {
    abandonRound(seat);
  } else {
    // A table event like a departure mid-round: written whole, never held
    // back by the per-address limit on connection lines.
    host_.log(describe(seat) + " left between rounds");
    for (int other = 0; other < 3; ++other)
      if (other != seat && seats_[other].occupied) sendTo(other, playerLeft(name));
  }
  removeOccupant(seat);
  // When the last human leaves, the bots are removed and their accounts returned.
  if (humanCount() == 0) {
    // Bots do not play among themselves on a table nobody watches.
    scheduler_.cancel(fillTimer_);
    fillTimer_ = 0;
    for (int other = 0; other < 3; ++other)
      if (seats_[other].occupied) removeOccupant(other);
    return;
  }
  scheduleBotFill();
}

bool Table::waitsForOthers(int seat) const {
  return roundInProgress() || (seats_[seat].occupied && seats_[seat].ready);
}

// ---- packets ---------------------------------------------------------------

void Table::sendTo(int seat, const wire::Packet& packet) {
  // The host sees every seat's packets, including those of empty and bot seats; only seated humans
  // receive them.
  host_.watched(id_, seat, packet);
  const Seat& s = seats_[seat];
  if (s.occupied && !s.bot) host_.deliver(s.session, packet);
}

void Table::broadcast(const wire::Packet& packet) {
  for (int seat = 0; seat < 3; ++seat) sendTo(seat, packet);
}

void Table::onPacket(int seat, const wire::Packet& p) {
  if (seat < 0 || seat > 2 || !seats_[seat].occupied || seats_[seat].bot) return;
  switch (p.command()) {
    case toByte(Command::Departure):
      if (p.subCommand() == wire::kStartRequest) markReady(seat);
      // LeaveTable is handled by the server, which also ends the connection.
      break;
    case toByte(Command::CallLandlord):
    case toByte(Command::GrabOrDouble):
      // An answer counts only in the calling phase, from the asked seat, and when the protocol
      // accepts it; anything else is logged and dropped.
      if (phase_ == Phase::Calling && calling_->askedSeat() == seat && calling_->onPacket(seat, p)) break;
      logRefusal(seat, "refused calling answer from " + describe(seat));
      break;
    case toByte(Command::Play):
      onPlayPacket(seat, p);
      break;
    case toByte(Command::Chat):
      onChat(seat, p);
      break;
    default:
      break;  // other commands have no business at a table
  }
}

// ---- ready and deal --------------------------------------------------------

void Table::markReady(int seat) {
  Seat& s = seats_[seat];
  // A repeated start request, or one sent during a round, changes nothing.
  if (phase_ != Phase::Waiting || s.ready) return;
  s.ready = true;
  broadcast(readyMark(s.account.name));
  // The round starts only when all three seats are occupied and ready and the host still allows
  // new rounds.
  if (std::all_of(seats_.begin(), seats_.end(), [](const Seat& x) { return x.occupied && x.ready; }) &&
      host_.newRoundsAllowed())
    startRound();
}

void Table::startRound() {
  // startRound() may be reached from the redeal callback; the handle is zeroed here as well.
  redealTimer_ = 0;
  clearRound();
  deal_ = dealRound(random_, settings_.wildCardCount);
  wild_ = cards::WildFactsFromDeal(deal_.wildRankValue, static_cast<int>(deal_.wildCards.size()));
  for (int seat = 0; seat < 3; ++seat) {
    Seat& s = seats_[seat];
    std::copy(deal_.hands[seat].begin(), deal_.hands[seat].end(), s.cards.begin());
    s.count = 17;
    s.plays = 0;
  }
  phase_ = Phase::Calling;
  ++roundsDealt_;
  host_.log("table " + std::to_string(id_) + ": round " + std::to_string(roundsDealt_) + " starts (" +
            seats_[0].account.name + ", " + seats_[1].account.name + ", " + seats_[2].account.name + ")");
  // The record begins before the hands are sent, so every later call and play lands in it.
  beginRecord();
  for (int seat = 0; seat < 3; ++seat)
    sendTo(seat, deal(seat, deal_.hands[seat], deal_.wildRankValue, deal_.wildCards));
  // The first asked seat is drawn at random from 0..2.
  calling_->begin(static_cast<int>(random_.below(3)));
}

void Table::clearRound() {
  cancelTurnTimers();
  landlord_ = -1;
  roundBaseScore_ = 0;
  doubling_ = DoublingCalls{};
  turn_ = -1;
  lastOwner_ = -1;
  last_ = cards::LastPlay{};
  played_.clear();
  passes_.clear();
  softBombs_ = 0;
  hardBombs_ = 0;
}

void Table::cancelTurnTimers() {
  scheduler_.cancel(turnTimer_);
  scheduler_.cancel(thinkTimer_);
  turnTimer_ = 0;
  thinkTimer_ = 0;
}

// ---- calling ---------------------------------------------------------------

void Table::askSeat(int seat, std::chrono::seconds clientClock) {
  cancelTurnTimers();
  turn_ = seat;
  // The turn clock allows the client's clock plus the grace period; a bot also gets this clock,
  // besides its think timer.
  turnTimer_ = scheduler_.after(clientClock + std::chrono::seconds(settings_.graceSeconds), [this, seat] {
    turnTimer_ = 0;
    onTurnClock(seat);
  });
  if (seats_[seat].bot) actAfterThink(seat);
}

std::span<const cards::CardValue, 3> Table::bottomCards() const {
  return std::span<const cards::CardValue, 3>(deal_.bottom.data(), 3);
}

void Table::landlordChosen(int seat, std::int64_t baseScore, const wire::Packet& reveal) {
  cancelTurnTimers();
  landlord_ = seat;
  // The base score is kept within 0..kMaxBaseScore before it is recorded or used.
  roundBaseScore_ = std::clamp<std::int64_t>(baseScore, 0, kMaxBaseScore);
  recorder_.landlord(seat, roundBaseScore_);
  Seat& s = seats_[seat];
  // The three bottom cards go after the 17 dealt ones, taking the landlord's hand to 20.
  for (auto card : deal_.bottom) s.cards[s.count++] = card;
  broadcast(reveal);
}

void Table::beginPlay(const DoublingCalls& doubling) {
  cancelTurnTimers();
  doubling_ = doubling;
  phase_ = Phase::Playing;
  last_ = cards::LastPlay{};
  // With last_ empty and the landlord as owner, the landlord leads freely and may not pass.
  lastOwner_ = landlord_;
  // Opens the play: the landlord leads. The client shows nothing for this
  // first "pass" because its table reset suppresses the next pass bubble.
  broadcast(playRelay(landlord_, landlord_, true, {}, 0));
  startTurn(landlord_);
}

void Table::abandonCalling() {
  cancelTurnTimers();
  host_.log("table " + std::to_string(id_) + ": everybody gave up, dealing again");
  keepAbandonedRound("everybody gave up");
  redealTimer_ = scheduler_.after(milliseconds(settings_.redealMs), [this] {
    redealTimer_ = 0;
    // The redeal happens only if the table is still calling with three seats; otherwise it waits
    // for new ready marks.
    if (phase_ == Phase::Calling && occupiedCount() == 3) startRound();
  });
}

// ---- play ------------------------------------------------------------------

void Table::startTurn(int seat) {
  cancelTurnTimers();
  turn_ = seat;
  ++turnSerial_;
  turnTimer_ = scheduler_.after(playClock(seat), [this, seat] {
    turnTimer_ = 0;
    onTurnClock(seat);
  });
  if (seats_[seat].bot) actAfterThink(seat);
}

// The table client sets its play clock back to 20 s whenever its window is
// restored, whatever the login result said; acting for a human before that
// clock runs out would play a card the client still offers.
std::chrono::seconds Table::playClock(int seat) const {
  // For example, turnClockSeconds 15 and grace 3 give a human 20 + 3 = 23 s and a bot 15 + 3 = 18
  // s.
  constexpr int kClientRestoredClockSeconds = 20;
  const int client = seats_[seat].bot ? settings_.turnClockSeconds
                                      : std::max(settings_.turnClockSeconds, kClientRestoredClockSeconds);
  return std::chrono::seconds(client + settings_.graceSeconds);
}

void Table::actAfterThink(int seat) {
  thinkTimer_ = scheduler_.after(milliseconds(settings_.botThinkMs), [this, seat] {
    thinkTimer_ = 0;
    // The think timer is cancelled with the turn, so this check guards only against the seat's
    // state having changed.
    if (turn_ != seat || !seats_[seat].bot) return;
    if (phase_ == Phase::Calling) calling_->botAnswer(seat, hand(seat));
    else if (phase_ == Phase::Playing) botPlays(seat);
  });
}

void Table::onTurnClock(int seat) {
  // A clock from an earlier turn does nothing.
  if (turn_ != seat) return;
  host_.log(describe(seat) + ": clock ran out");
  if (phase_ == Phase::Calling) calling_->onTimeout(seat);
  else if (phase_ == Phase::Playing) actForSilentPlayer(seat);
}

void Table::onPlayPacket(int seat, const wire::Packet& p) {
  // A client may answer the round's last relay before the settlement
  // reaches it: a play after the last card is late, not wrong.
  if (settling_ || phase_ == Phase::Waiting) return;
  // From here on, a refused play is logged. A refusal in the seat's own turn makes the table act
  // for the seat at once instead of waiting for its clock.
  if (phase_ != Phase::Playing || seat != turn_) {
    logRefusal(seat, "refused play from " + describe(seat) + ": not its turn");
    return;
  }
  if (p.subCommand() == kPass) {
    // last_ is empty on a lead, where passing is not allowed.
    if (last_.type == cards::ComboType::None) {
      logRefusal(seat, "refused play from " + describe(seat) + ": a pass on its own lead");
      actForSilentPlayer(seat);
      return;
    }
    applyPass(seat);
    return;
  }
  if (p.subCommand() != kPlay) {
    logRefusal(seat, "refused play from " + describe(seat) + ": unknown sub-command");
    actForSilentPlayer(seat);
    return;
  }
  Verdict verdict = judgePlay(p, hand(seat), wild_, last_);
  if (!verdict.accepted) {
    logRefusal(seat, "refused play from " + describe(seat) + ": " + std::string(verdict.reason));
    actForSilentPlayer(seat);
    return;
  }
  applyPlay(seat, verdict.play.type, std::span(verdict.play.cards.data(), verdict.play.count), verdict.play.reading);
}

void Table::actForSilentPlayer(int seat) {
  // With something to beat the seat passes; on its own lead it plays its smallest single, judged
  // like any other play.
  if (last_.type != cards::ComboType::None) {
    applyPass(seat);
    return;
  }
  bots::PlayChoice single = bots::SmallestSingle(hand(seat));
  Verdict v = judgeChoice(single.type, std::span(single.cards.data(), single.count), hand(seat), wild_, last_);
  if (v.accepted) applyPlay(seat, v.play.type, std::span(v.play.cards.data(), v.play.count), v.play.reading);
}

void Table::applyPlay(int seat, cards::ComboType type, std::span<const cards::CardValue> played,
                      const cards::Reading& reading) {
  cancelTurnTimers();
  Seat& s = seats_[seat];
  for (auto card : played) {
    auto end = s.cards.begin() + s.count;
    // Cards are matched by CardId, so a played wild card carrying its stood-for rank still removes
    // the dealt card; a card not found is skipped.
    auto it = std::find_if(s.cards.begin(), end, [&](auto h) { return cards::CardIdOf(h) == cards::CardIdOf(card); });
    if (it != end) {
      std::move(it + 1, end, it);
      --s.count;
    }
  }
  ++s.plays;
  played_.add(played);
  recorder_.play(seat, type, played);
  if (type == cards::ComboType::SoftBomb) ++softBombs_;
  if (type == cards::ComboType::HardBomb || type == cards::ComboType::Rocket) ++hardBombs_;
  last_ = cards::LastPlayOf(reading);
  lastOwner_ = seat;
  const int next = nextSeat(seat);
  broadcast(playRelay(seat, next, false, played, cards::Code(type)));
  // An empty hand ends the round at once; no further turn is started.
  if (s.count == 0) {
    settle(seat);
    return;
  }
  startTurn(next);
}

void Table::applyPass(int seat) {
  cancelTurnTimers();
  // A pass is noted against the trick's owner, together with that owner's remaining card count and
  // the play being passed.
  if (lastOwner_ >= 0 && lastOwner_ != seat) passes_.add({seat, lastOwner_, seats_[lastOwner_].count, last_});
  const int next = nextSeat(seat);
  // When the seat after the passer owns the trick, both other seats have passed, and last_ is
  // cleared so the owner leads freely.
  const bool newTrick = next == lastOwner_;
  recorder_.pass(seat);
  if (newTrick) last_ = cards::LastPlay{};
  broadcast(playRelay(seat, next, newTrick, {}, 0));
  startTurn(next);
}

}  // namespace velmora::server
