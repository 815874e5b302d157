// The end of a round at a table: settlement and coins; and the table's chat.
#include <algorithm>
#include <ctime>
#include <utility>

#include "server/table/chat_text.h"
#include "server/table/packets.h"
#include "server/table/settlement_rules.h"
#include "server/table/table.h"
#include "wire/text.h"

namespace velmora::server {
namespace {

using std::chrono::milliseconds;
// Spectators remembered for the flood limit before the oldest are forgotten.
constexpr std::size_t kSpectatorFloodEntries = 256;

}  // namespace

// ---- settlement ------------------------------------------------------------

void Table::settle(int winner) {
  // Turn and think timers are cancelled first, so neither can fire while the settlement is out
  // with the host; the round's facts are then read from the seats and the round counters.
  cancelTurnTimers();
  RoundFacts facts;
  facts.landlord = landlord_;
  facts.landlordWon = winner == landlord_;
  facts.roundHasWildCards = wild_.wildCardCount > 0;
  facts.softBombs = softBombs_;
  facts.hardBombs = hardBombs_;
  // The farmers are the two seats after the landlord: landlord 2 gives farmers 0 and 1.
  const int farmerA = (landlord_ + 1) % 3, farmerB = (landlord_ + 2) % 3;
  // A spring needs a landlord win with neither farmer having made a single play; an anti-spring
  // needs a farmer win with the landlord held to exactly one play.
  facts.spring = facts.landlordWon && seats_[farmerA].plays == 0 && seats_[farmerB].plays == 0;
  facts.antiSpring = !facts.landlordWon && seats_[landlord_].plays == 1;
  facts.doubling = doubling_;
  facts.baseScore = roundBaseScore_;
  for (int seat = 0; seat < 3; ++seat) facts.coins[seat] = seats_[seat].account.coins;
  SettlementAmounts amounts = settleRound(facts);

  SettlementRequest request;
  std::string summary = "table " + std::to_string(id_) + " landlord " + seats_[landlord_].account.name;
  for (int seat = 0; seat < 3; ++seat) {
    const std::int64_t total = amounts.roundTotal[seat];
    // Each change carries the final coin amount and whether the round total was a win or a loss; a
    // total of zero sets neither flag.
    request.changes.push_back({seats_[seat].account.name, amounts.finalAmount[seat], total > 0, total < 0});
    summary += " " + seats_[seat].account.name + ":" + std::to_string(total) + "/" +
               std::to_string(amounts.finalAmount[seat]);
  }
  // The record carries the coins as they will be after this settlement; if
  // the transaction fails, the record goes with it.
  std::array<RecordedSettlement, 3> sheet{};
  // The exponent shared by all seats for the record: one per soft bomb, two per hard bomb when
  // wild cards were dealt (one otherwise), one each for spring, anti-spring and blind grab. For
  // example, one soft bomb, one hard bomb with wild cards and a spring give 1+2+1 = 4, a
  // multiplier of 16.
  int commonExponent = facts.softBombs + facts.hardBombs * (facts.roundHasWildCards ? 2 : 1) +
                       (facts.spring ? 1 : 0) + (facts.antiSpring ? 1 : 0) + (doubling_.blindGrab ? 1 : 0);
  for (int seat = 0; seat < 3; ++seat) {
    RecordedSettlement& line = sheet[seat];
    line.roundTotal = amounts.roundTotal[seat];
    line.coinsDelta = amounts.finalAmount[seat];
    // Coins never drop below 0 on the sheet: 30 coins and a final amount of -50 record 0.
    line.coinsAfter = std::max<std::int64_t>(0, seats_[seat].account.coins + amounts.finalAmount[seat]);
    line.doublingCode = doubling_.calls[seat];
    line.level = seats_[seat].account.level;
    // A farmer's multiplier is 2 to its exponent, capped at 62 so the shift stays inside a signed
    // 64-bit value; the landlord's seat is skipped here.
    if (seat != landlord_) line.multiplier = std::int64_t{1} << std::min(amounts.multiplierExponent[seat], 62);
  }
  // The landlord's multiplier is the sum of the two farmers': 8 and 4 give 12.
  sheet[landlord_].multiplier = sheet[farmerA].multiplier + sheet[farmerB].multiplier;
  // Without an active recorder, the request goes out with its round left at its default.
  if (recorder_.active())
    request.round = recorder_.settled(static_cast<std::int64_t>(std::time(nullptr)),
                                      std::int64_t{1} << std::min(commonExponent, 62), sheet, facts);
  request.summary = summary;
  request.tax = amounts.tax;
  // No play is taken and no clock runs until the settlement is recorded.
  settling_ = true;
  // No seat holds the turn, so a play packet that arrives now finds no turn to act on.
  turn_ = -1;
  // amounts, facts and summary are copied into the callback because settle's locals are gone when
  // `done` comes back later on the loop; it may also run at once, inside this call.
  host_.recordSettlement(std::move(request), [this, amounts, facts, summary](std::optional<std::vector<Account>> after) {
    finishSettlement(amounts, facts, summary, std::move(after));
  });
}

void Table::finishSettlement(SettlementAmounts amounts, const RoundFacts& facts, const std::string& summary,
                             std::optional<std::vector<Account>> after) {
  // Cleared before anything else, so the table leaves the settling state whichever way the
  // transaction went.
  settling_ = false;
  // The returned accounts are taken by seat index, so only a full set of three replaces the seats'
  // accounts.
  if (after && after->size() == 3) {
    // The accounts as the store has them, under the names their players
    // logged in with (the store compares names without case).
    for (int seat = 0; seat < 3; ++seat) {
      // The seat keeps the name its player logged in with, not the store's spelling.
      std::string name = std::move(seats_[seat].account.name);
      seats_[seat].account = (*after)[seat];
      seats_[seat].account.name = std::move(name);
    }
  } else {
    // Nothing was written, so nothing is shown as paid.
    host_.log("table " + std::to_string(id_) + ": settlement not recorded; final amounts shown as 0");
    // Round totals still show on the score sheet; only the coin changes read 0.
    amounts.finalAmount = {0, 0, 0};
  }

  SettlementFields fields;
  // The counter is bumped only after sending, so the first settled round is numbered 1.
  fields.roundNumber = static_cast<std::uint32_t>(roundsSettled_ + 1);
  fields.unit = settings_.unit;
  fields.spring = facts.spring;
  fields.antiSpring = facts.antiSpring;
  fields.blindGrab = doubling_.blindGrab;
  for (int seat = 0; seat < 3; ++seat) {
    fields.entries[seat] = {seat, amounts.roundTotal[seat], amounts.finalAmount[seat], seats_[seat].account.level,
                            doubling_.calls[seat]};
    fields.hands[seat] = hand(seat);
  }
  // Each seat gets its own packet, built for that seat from the same fields.
  for (int seat = 0; seat < 3; ++seat) sendTo(seat, settlement(fields, seat));
  ++roundsSettled_;
  std::string stakes = doubling_.blindGrab ? " blind grab" : "";
  // Calls are logged only when any is non-zero: calls {0,2,0} add " doubling calls 0/2/0".
  if (doubling_.calls != std::array<std::uint8_t, 3>{})
    stakes += " doubling calls " + std::to_string(doubling_.calls[0]) + "/" + std::to_string(doubling_.calls[1]) +
              "/" + std::to_string(doubling_.calls[2]);
  host_.log(summary + (facts.spring ? " spring" : "") + (facts.antiSpring ? " anti-spring" : "") + stakes + " ends");

  phase_ = Phase::Waiting;
  turn_ = -1;
  // Everybody must mark ready again before the next deal.
  for (auto& s : seats_) s.ready = false;
  // Those who left while it was recorded leave now, between rounds.
  for (int seat = 0; seat < 3; ++seat) {
    // exchange reads and clears the flag together, so each deferred departure is handled once;
    // seats now empty or held by a bot are skipped.
    if (!std::exchange(leaveAfterSettling_[seat], false)) continue;
    if (seats_[seat].occupied && !seats_[seat].bot) leave(seat);
  }
  // Runs after the deferred departures, so only those still seated are checked; bots are made
  // ready after it, when refills and removals are done.
  checkCoins();
  for (int seat = 0; seat < 3; ++seat)
    if (seats_[seat].occupied && seats_[seat].bot) scheduleBotReady(seat);
  // Called last, once the table is back in Waiting with no turn.
  host_.roundEnded(id_);
}

void Table::checkCoins() {
  bool humanLeft = false;
  for (int seat = 0; seat < 3; ++seat) {
    Seat& s = seats_[seat];
    // Only occupied seats below the table's minimum are acted on; a bot is refilled and stays.
    if (!s.occupied || s.account.coins >= settings_.minimumCoins) continue;
    if (s.bot) {
      host_.refillBot(s.account);
      continue;
    }
    host_.log(describe(seat) + " lacks coins and leaves");
    broadcast(departure(seat, kDepartureNoCoins));
    // The session is read before the seat is emptied, then handed to the host so it can end that
    // connection.
    const SessionId session = s.session;
    removeOccupant(seat);
    host_.unseated(session);
    humanLeft = true;
  }
  // When the last human has just been removed, the bots are unseated too and the table empties; in
  // every other case a bot fill is scheduled.
  if (humanLeft && humanCount() == 0) {
    for (int seat = 0; seat < 3; ++seat)
      if (seats_[seat].occupied) removeOccupant(seat);
  } else {
    scheduleBotFill();
  }
}

void Table::abandonRound(int leaverSeat) {
  host_.log(describe(leaverSeat) + " left during round " + std::to_string(roundsDealt_) + "; the round ends");
  // The abandoned record is kept before clearRound, while the round's state is still there to be
  // written.
  keepAbandonedRound("a player left");
  scheduler_.cancel(redealTimer_);
  redealTimer_ = 0;
  clearRound();
  for (int other = 0; other < 3; ++other)
    if (other != leaverSeat) sendTo(other, departure(leaverSeat, kDepartureLeft));
  phase_ = Phase::Waiting;
  for (int seat = 0; seat < 3; ++seat) {
    seats_[seat].ready = false;
    // Hand counts drop to 0 at every seat, the leaver's included.
    seats_[seat].count = 0;
    if (seat != leaverSeat && seats_[seat].occupied && seats_[seat].bot) scheduleBotReady(seat);
  }
  host_.roundEnded(id_);
}

// ---- chat ------------------------------------------------------------------

bool Table::chatAllowed(ChatFlood& flood, const std::string& who) {
  const auto nowMs = static_cast<std::uint64_t>(
      std::chrono::duration_cast<milliseconds>(host_.now().time_since_epoch()).count());
  if (flood.allow(nowMs)) return true;
  // The first dropped line of a flood and every hundredth after it are logged: drops 1, 100, 200
  // are written, 2 to 99 are not.
  if (flood.dropped() == 1 || flood.dropped() % 100 == 0)
    host_.log("table " + std::to_string(id_) + ": chat from " + who + " beyond the flood limit (" +
              std::to_string(ChatFlood::kBurst) + " lines, then 2 a second); " + std::to_string(flood.dropped()) +
              " line(s) dropped so far");
  return false;
}

// Every line a player sends is relayed, two in quick succession included
// (the send button has no gate); only a flood far above a person's pace is cut.
void Table::onChat(int seat, const wire::Packet& p) {
  Seat& s = seats_[seat];
  std::string text = relayableChatText(p);
  // An empty relayable text is dropped before the flood limit is consulted, so it costs nothing.
  if (text.empty()) return;
  ChatFields f;
  f.senderSeat = seat;
  // Byte 9 is read as a voice flag, anything but 1 counting as 0; byte 13 passes only as a
  // lower-case letter.
  f.voice = p[9] == 1 ? 1 : 0;
  f.voiceLetter = (p[13] >= 'a' && p[13] <= 'z') ? p[13] : 0;
  f.voiceNumber = p[15];
  f.gbkText = std::move(text);
  const std::uint8_t target = p[11];
  if (target != 0) {
    const int to = seatOfMask(target);
    // A bad mask, a line to oneself or to an empty seat is dropped without counting against the
    // sender's flood limit.
    if (to < 0 || to == seat || !seats_[to].occupied) return;
    if (!chatAllowed(s.chat, s.account.name)) return;
    f.whisperMask = target;
    // A private line reaches its sender and its addressee only.
    wire::Packet line = chatLine(f);
    sendTo(seat, line);
    sendTo(to, line);
    return;
  }
  if (!chatAllowed(s.chat, s.account.name)) return;
  broadcast(chatLine(f));
}

void Table::onSpectatorChat(const std::string& account, const wire::Packet& p) {
  std::string text = relayableChatText(p);
  if (text.empty()) return;
  // At 256 remembered spectators a newcomer clears the whole map, so every spectator's limit
  // starts afresh.
  if (spectatorChat_.size() >= kSpectatorFloodEntries && !spectatorChat_.contains(account)) spectatorChat_.clear();
  // operator[] gives a spectator seen for the first time a fresh flood limit.
  if (!chatAllowed(spectatorChat_[account], account + " (watching)")) return;
  ChatFields f;
  f.senderSeat = -1;  // sender mask 0: shown as written, attributed to no seat
  f.gbkText = std::move(text);
  broadcast(chatLine(f));
}

}  // namespace velmora::server
