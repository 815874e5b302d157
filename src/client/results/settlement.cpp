// The settlement (command 9). Fields read:
//   8..11     a big-endian number, kept          15  unit: 1 coins, else gold bars
//   16..95    the first open hand (20 x 4, LE)    96..175 the second open hand
//   176, 177  their owners' SeatMasks             182 / 183 landlord-won / landlord-beaten x2
//   184+k     SeatMask of result entry k          188+k sign of its round total (0 negative)
//   192+8k    magnitude of the round total (u64)  216+k sign of its final amount
//   220+8k    magnitude of the final amount       244+k level 1..40   248+k doubling code
// Amounts are unsigned 64-bit magnitudes held as doubles: a magnitude with its
// top bit set is a large amount, not a fault, and no sum of them can wrap.
#include "client/results/settlement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "client/app/table_client.h"
#include "client/results/amounts.h"
#include "client/view/list_scroll.h"
#include "client/results/round_record.h"
#include "client/results/score_lines.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"
#include "wire/byte_order.h"
#include "wire/gbk.h"

namespace velmora::client {
namespace {

// The Score form holds each seat's result lines; the Hero form holds the running history of totals
// and final amounts across rounds.
constexpr std::string_view kSheet = "Score";
constexpr std::string_view kHistory = "Hero";
constexpr std::size_t kUnitAt = 15, kFirstHandAt = 16, kSecondHandAt = 96, kOwnersAt = 176;
constexpr std::size_t kLandlordWonAt = 182, kLandlordBeatenAt = 183, kEntryMaskAt = 184, kRoundSignAt = 188;
constexpr std::size_t kRoundAmountAt = 192, kFinalSignAt = 216, kFinalAmountAt = 220, kLevelAt = 244, kCodeAt = 248;

// The list index picks one control of the Score form's State array: list v takes seat v's round
// lines and list v + 4 its final-amount line, which is why clearTheRound empties lists 0, 1, 2, 4,
// 5 and 6.
std::vector<std::string>& column(TableClient& client, int list) {
  return client.scene().control(kSheet, "State", list).lines;
}

void addToEveryColumn(TableClient& client, const std::string& line) {
  for (int v = 0; v < kSeats; ++v) column(client, v).push_back(line);
}

// A sign byte of 0 makes the amount negative and any other value leaves it positive: sign 0 with
// magnitude 1500 gives -1500.
double signedAmount(const wire::Packet& packet, std::size_t signAt, std::size_t amountAt) {
  const double magnitude = ReadAmount64(packet, amountAt);
  return packet[signAt] == 0 ? -magnitude : magnitude;
}

// HandleSettlement runs this first, so the round flag and turn countdown are already stopped even
// when an open hand later ends the settlement early.
void clearTheRound(TableClient& client) {
  Scene& scene = client.scene();
  client.round().roundInProgress = false;
  HideTurnClock(client);
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
  // The new sheet is read from its first line, however the last one was scrolled.
  for (int list : {0, 1, 2, 4, 5, 6}) {
    scene.control(kSheet, "State", list).lines.clear();
    ScrollToDefault(scene.control(kSheet, "State", list));
  }
  scene.main("shanImage", 0).visible = false;
  scene.main("shanImage", 1).visible = false;
  for (int g = 0; g < 3; ++g) scene.main("imgDipai", g).visible = false;
}

// Returns false when a hand would need more than the seat's 20 slots: the
// settlement then stops where it is.
bool openHand(TableClient& client, const wire::Packet& packet, std::uint8_t owner, std::size_t area) {
  // Only the low four bits of the owner byte choose the seat, and only views 1 and 2, the
  // opponents, have hands to open; any other view counts as success so the settlement goes on.
  const int view = client.round().viewOf(owner & 15u);
  if (view != 1 && view != 2) return true;
  PlayerSlot& slot = client.round().slots[view];
  // Remaining cards go after the slots already taken by played cards: with 8 played and 12 left,
  // slots 8..19 are filled; with 9 played and 12 left the total is 21 and the settlement stops.
  const int first = client.play().opponentPlayedCount[view];
  if (first + slot.cardCount > kMaxHand) return false;
  for (int j = 0; j < slot.cardCount; ++j) slot.cards[first + j].value = ReadCard(packet, area + 4 * j);
  CardsOf(client).ArrangeHand(client.round(), view, slot.cardCount, true, first);
  return true;
}

void headerLines(TableClient& client) {
  const std::string base = "本局底分：" + std::to_string(client.round().baseScore) + "金币";
  for (int v = 0; v < kSeats; ++v) {
    column(client, v).push_back(base);
    column(client, v).emplace_back("");
    const bool landlord = client.round().slots[v].isLandlord;
    column(client, v).emplace_back(landlord ? "  地主" : "  ");
    client.scene().control(kSheet, "ID", v).colour = landlord ? 0xFF0000 : 0xFFFF80;
  }
}

// The bomb log holds pairs of entries, so a trailing odd entry is ignored, and a pair whose line
// comes back empty adds nothing; the wild flag comes from the deal's wild-card count.
void bombLines(TableClient& client) {
  const PlayState& play = client.play();
  const bool wild = client.round().wildCardCount > 0;
  for (int i = 0; i + 1 < play.bombLogCount; i += 2) {
    const std::string line = BombLine(play.bombLog[i], play.bombLog[i + 1], wild);
    if (!line.empty()) addToEveryColumn(client, line);
  }
}

void roundFlagLines(TableClient& client, const wire::Packet& packet) {
  if (packet[kLandlordWonAt] != 0) {
    addToEveryColumn(client, "地主打的： ×2");
    const int winner = client.round().winnerView;
    // The winner's voice needs voice on and a winner view in range; the delayed effect also needs
    // effects on, so with voice off no effect plays here.
    if (client.sound().voiceOn && winner >= 0 && winner < kSeats) {
      sound::playVoice(client, winner, "09");
      if (client.sound().effectsOn) sound::queueDelayedSound(client, sound::effectPath("sys160.wav"));
    }
  }
  if (packet[kLandlordBeatenAt] != 0) addToEveryColumn(client, "地主被打的：×2");
}

// Returns the first landlord seat, or -1 when none is marked; callLines then passes 0 as the
// landlord's code.
int landlordView(TableClient& client) {
  for (int v = 0; v < kSeats; ++v)
    if (client.round().slots[v].isLandlord) return v;
  return -1;
}

void callLines(TableClient& client) {
  const int landlord = landlordView(client);
  const int landlordCode = landlord >= 0 ? client.round().slots[landlord].settlementCode : 0;
  for (int v = 0; v < kSeats; ++v)
    for (std::string& row : CallRows(v == landlord, client.round().slots[v].settlementCode, landlordCode))
      column(client, v).push_back(std::move(row));
}

// Reads slot.roundScore and the seat's settlement code, which HandleSettlement stores for every
// entry beforehand, so it must run after that loop.
void settleEntry(TableClient& client, const wire::Packet& packet, int k, const std::string& unit,
                 std::array<double, kSeats>& finals) {
  Scene& scene = client.scene();
  const int v = client.round().viewOf(packet[kEntryMaskAt + k] & 15u);
  PlayerSlot& slot = client.round().slots[v];
  PlayerInfo& info = client.seating().info[v];
  const double final = signedAmount(packet, kFinalSignAt + k, kFinalAmountAt + 8 * k);
  const double roundScore = slot.roundScore;
  finals[v] = final;
  client.round().settlementAmount[v] = final;
  // Coins never drop below zero: 500 coins with a final amount of -800 leaves 0.
  info.coins = std::max(0.0, info.coins + final);
  // The counters came from the seat packet and may already stand at their top.
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  // Wins and losses follow the sign of the round total, not of the final amount, and a zero total
  // counts as neither.
  if (roundScore > 0 && info.wins < kTop) ++info.wins;
  else if (roundScore < 0 && info.losses < kTop) ++info.losses;
  info.points += final;
  if (info.points < 0) info.points = 1;
  column(client, v).push_back("   总分：" + WholeNumber(roundScore) + unit);
  column(client, v + 4).push_back(" 最终分：" + WholeNumber(final) + unit);

  // runningTotals persists from round to round, so the history caption shows the sum of every
  // final amount since it was last reset.
  double& total = client.results().runningTotals[v];
  total += final;
  scene.control(kHistory, "sunScore", v).caption = WholeNumber(total) + unit;
  scene.control(kHistory, "Grade", v).lines.push_back(PadLeft(WholeNumber(final) + unit, 13));
  column(client, v).emplace_back("");
  // A final amount whose size differs from the round total's marks a cap: a round total of -3000
  // settled at -2000 adds the capped line, unless this seat is the winner.
  const bool capped = std::fabs(final) != std::fabs(roundScore);
  if (capped && final < 0 && v != client.round().winnerView) column(client, v).emplace_back("   封  顶");
  if (final > 0) column(client, v).emplace_back("   扣税：3%");
  const std::string level = LevelName(packet[kLevelAt + k]);
  // An empty level name leaves the seat's level label as it was.
  if (!level.empty()) {
    Control& label = scene.main("Level", v);
    label.caption = level;
    scene.bringToFront(label);
  }
}

// In spectator mode the function returns before the ready countdown, so the base and multiplier
// labels stay visible for spectators.
void offerTheNextRound(TableClient& client) {
  Scene& scene = client.scene();
  Control& sys0 = scene.main("Sysmsg", 0);
  sys0.lines.clear();
  sys0.lines.emplace_back("请点击【继续】按钮继续游戏！");
  // The deal locks this button slot; unlocking it here lets the next round be started again.
  client.seating().buttonLocks[2] = false;
  client.presentation().showStartButton(client, false);
  client.round().roundInProgress = false;
  client.seating().tableCleared = false;
  Control& sys1 = scene.main("Sysmsg", 1);
  sys1.lines.clear();
  sys1.lines.emplace_back("游戏将在15秒内开始");
  if (client.connection().launch.spectatorMode) return;
  StartReadyCountdown(client, ReadyClockPlace::WhereItWas);
  scene.main("lblBeishu").visible = false;
  scene.main("lblDifen").visible = false;
}

}  // namespace

std::string PadLeft(std::string_view text, std::size_t width) {
  // Width is counted with wire::utf8Length rather than in bytes, so a multibyte unit such as the
  // coin unit counts as two characters: a six-character amount padded to 13 gains 7 spaces.
  const std::size_t length = wire::utf8Length(text);
  if (length >= width) return std::string(text);
  return std::string(width - length, ' ') + std::string(text);
}

void HandleSettlement(TableClient& client, const wire::Packet& packet) {
  clearTheRound(client);
  LabelResultDialogs(client);
  // An early return leaves the sheet cleared and the fans hidden, but adds no lines, coins,
  // history or record.
  if (!openHand(client, packet, packet[kOwnersAt], kFirstHandAt)) return;
  if (!openHand(client, packet, packet[kOwnersAt + 1], kSecondHandAt)) return;
  client.results().settlementValue = ReadBigEndian32(packet, 8);
  headerLines(client);
  bombLines(client);
  roundFlagLines(client, packet);
  addToEveryColumn(client, "");
  // Each entry's seat comes from its own mask byte, so entries may arrive in any seat order;
  // totals and codes are stored here because callLines and settleEntry both read them.
  for (int k = 0; k < kSeats; ++k) {
    const int v = client.round().viewOf(packet[kEntryMaskAt + k] & 15u);
    client.round().slots[v].roundScore = signedAmount(packet, kRoundSignAt + k, kRoundAmountAt + 8 * k);
    client.round().slots[v].settlementCode = packet[kCodeAt + k];
  }
  if (client.round().blindGrabView != 5) addToEveryColumn(client, "  闷抓：×2");
  callLines(client);
  addToEveryColumn(client, "");

  const std::string unit = packet[kUnitAt] == 1 ? "金币" : "金条";
  std::array<double, kSeats> finals{};
  for (int k = 0; k < kSeats; ++k) settleEntry(client, packet, k, unit, finals);
  ResultsState& results = client.results();
  ++results.roundCount;
  client.scene().control(kHistory, "Num").lines.push_back(PadLeft(std::to_string(results.roundCount), 12));
  for (int v = 0; v < kSeats; ++v)
    client.scene().main("Cash", v).caption = WholeNumber(client.seating().info[v].coins) + unit;
  // A minimised window keeps the sheet hidden, though coins, history and the record are still
  // updated.
  if (!client.ports().window.isMinimised()) client.scene().form(kSheet).visible = true;
  WriteRoundRecord(client, results.roundCount);
  offerTheNextRound(client);
  // The sound follows the local view's final amount, and a zero final plays the same sound as a
  // loss.
  sound::playEffect(client, finals[0] > 0 ? "sys121.wav" : "sys150.wav");
}

}  // namespace velmora::client
