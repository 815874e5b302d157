// The seat packet (command 20). Fields read:
//   6        low four bits: the receiving player's own SeatMask
//   16..47   nickname (double-byte)       48..63  avatar code (m3, w10)
//   64       sex (0 female)               72..79  location (pairs)
//   80..103  points, credit, coins (u64 LE)  104..111 a stored number
//   112..127 level title (pairs)          128..151 three stored numbers
//   152..167 logins, disconnections, wins, losses (i32 LE)
//   168..183 account name                 184..207 bracket title (pairs)
//   208      1 = already ready            210..225 voice sets 1 and 2
//   226..233 the described player's seat (low four bits of 226: its mask)
#include "client/results/seat_info.h"

#include <string>

#include "client/app/table_client.h"
#include "client/results/amounts.h"
#include "client/round/packet_fields.h"
#include "client/round/turn_clock.h"
#include "wire/gbk.h"
#include "wire/text.h"

namespace velmora::client {
namespace {

constexpr wire::Field kNickname{16, 32}, kAvatar{48, 16}, kLocation{72, 8}, kLevelTitle{112, 16};
constexpr wire::Field kAccountName{168, 16}, kBracketTitle{184, 24}, kVoiceSet1{210, 8}, kVoiceSet2{218, 8};
constexpr std::size_t kSexAt = 64, kPointsAt = 80, kCreditAt = 88, kCoinsAt = 96, kSpare1At = 104;
constexpr std::size_t kSpareAt = 128, kCountersAt = 152, kReadyAt = 208, kDescribedSeatAt = 226;
constexpr int kAvatarPictures = 240, kReadyMarkPictures = 280;

std::int32_t readCounter(const wire::Packet& packet, std::size_t offset) {
  if (packet[offset + 3] >= 128) RejectPacket(packet, "counter out of range");
  return wire::i32le(packet, offset);
}

// The nickname: a byte of 0x80 or more takes the next byte with it, except
// in the field's last place, where it is a character by itself.
std::string readNickname(const wire::Packet& packet) {
  const std::size_t end = kNickname.offset + kNickname.length;
  std::string bytes;
  for (std::size_t i = kNickname.offset; i < end && packet[i] != 0; ++i) {
    bytes.push_back(static_cast<char>(packet[i]));
    if (packet[i] >= 0x80 && i + 1 < end && packet[i + 1] != 0) bytes.push_back(static_cast<char>(packet[++i]));
  }
  return wire::gbkToUtf8(bytes);
}

// Fields "read in pairs": two bytes at a time, up to a pair with a zero lead.
std::string readPairs(const wire::Packet& packet, wire::Field field) {
  std::size_t end = field.offset;
  while (end + 1 < field.offset + field.length && packet[end] != 0) end += 2;
  wire::Packet copy{};
  for (std::size_t i = field.offset; i < end; ++i) copy[i] = packet[i];
  return wire::readDoubleByteText(copy, {field.offset, end - field.offset});
}

bool alreadyShown(TableClient& client, const std::string& account) {
  for (int v = 0; v < kSeats; ++v)
    if (!client.scene().main("Nid", v).caption.empty() && client.round().slots[v].playerId == account) return true;
  return false;
}

void showPlayer(TableClient& client, int view, const wire::Packet& packet) {
  Scene& scene = client.scene();
  const PlayerInfo& info = client.seating().info[view];
  Control& ready = scene.main("OK", view);
  ready.pictureId = kReadyMarkPictures + WealthClass(info.coins);
  if (packet[kReadyAt] == 1) {
    ready.visible = true;
    scene.bringToFront(ready);
  }
  if (scene.main("OK", 1).visible && scene.main("OK", 2).visible) {
    client.resetTableDisplay();
    client.resetSeats();
    client.seating().tableCleared = true;
  }
  const int avatar = kAvatarPictures + AvatarIndex(info.avatarCode);
  scene.main("Tou", view).pictureId = avatar;
  Control& name = scene.main("Nid", view);
  // No title (a replayed record from before titles were kept): the nickname alone.
  name.caption = info.bracketTitle.empty() ? info.nickname : "[" + info.bracketTitle + "] " + info.nickname;
  Control& cash = scene.main("Cash", view);
  cash.caption = WholeNumber(info.coins) + "金币";
  Control& level = scene.main("Level", view);
  level.caption = info.levelTitle;
  for (Control* c : {&name, &cash, &level}) scene.bringToFront(*c);
  for (const char* dialog : {"Score", "Hero"}) {
    scene.control(dialog, "ID", view).caption = info.nickname;
    scene.control(dialog, "Tou", view).pictureId = avatar;
  }
}

void bringTableUp(TableClient& client) {
  client.scene().form("MainForm").minimised = false;
  client.ports().window.restore();
  client.minimizeLobby();
  client.ports().window.focus("MainForm", "Chat", 0);
}

}  // namespace

int AvatarIndex(std::string_view code) {
  if (code.empty()) return 0;
  const int set = code[0] == 'w' ? 10 : 0;
  auto digit = [&](std::size_t i) { return code[i] >= '0' && code[i] <= '9' ? code[i] - '0' : -1; };
  int index = 0;
  if (code.size() == 2 && digit(1) >= 1) {
    index = digit(1) - 1;
  } else if (code.size() == 3 && digit(1) >= 0 && digit(2) >= 0 && 10 * digit(1) + digit(2) >= 1) {
    index = 10 * digit(1) + digit(2) - 1;
  }
  if (index >= 10) index = 0;
  return set + index;
}

void ParsePlayerInfo(PlayerInfo& info, const wire::Packet& packet) {
  info.nickname = readNickname(packet);
  info.avatarCode = wire::readSingleByteText(packet, kAvatar);
  if (info.avatarCode.empty()) info.avatarCode = "m1";
  info.sex = packet[kSexAt];
  info.location = readPairs(packet, kLocation);
  info.points = ReadAmount64(packet, kPointsAt);
  info.credit = ReadAmount64(packet, kCreditAt);
  info.coins = ReadAmount64(packet, kCoinsAt);
  info.spare1 = ReadAmount64(packet, kSpare1At);
  info.levelTitle = readPairs(packet, kLevelTitle);
  for (int i = 0; i < 3; ++i) info.spare[i] = ReadAmount64(packet, kSpareAt + 8 * i);
  info.logins = readCounter(packet, kCountersAt);
  info.disconnections = readCounter(packet, kCountersAt + 4);
  info.wins = readCounter(packet, kCountersAt + 8);
  info.losses = readCounter(packet, kCountersAt + 12);
  info.accountName = wire::readSingleByteText(packet, kAccountName);
  info.bracketTitle = readPairs(packet, kBracketTitle);
  info.voiceSet1 = wire::readSingleByteText(packet, kVoiceSet1);
  info.voiceSet2 = wire::readSingleByteText(packet, kVoiceSet2);
  info.seatNumber = ReadAmount64(packet, kDescribedSeatAt);
}

void HandleSeatInfo(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  SeatingState& seating = client.seating();
  client.connection().stayedAfterDeparture = false;
  const std::string account = wire::readSingleByteText(packet, kAccountName);
  if (round.slots[0].seatMask == 0) round.slots[0].seatMask = packet.seat() & 15u;
  const unsigned describedMask = packet[kDescribedSeatAt] & 15u;
  const int view = round.viewOf(describedMask);
  if (view == 0) seating.buttonLocks[2] = false;
  if (alreadyShown(client, account)) return;

  ++seating.seatedCount;
  if (seating.seatedCount == 3) {
    client.ports().window.maximise();
    client.minimizeLobby();
    client.ports().window.focus("MainForm", "Chat", 0);
  }
  round.slots[view].playerId = account;
  if (view != 0) round.slots[view].seatMask = static_cast<std::uint8_t>(describedMask);
  const int voiceVariant = seating.info[view].voiceVariant;
  ParsePlayerInfo(seating.info[view], packet);
  seating.info[view].voiceVariant = voiceVariant;
  showPlayer(client, view, packet);

  if (seating.seatedCount == 3 && !seating.tableCleared) {
    client.resetTableDisplay();
    client.resetSeats();
    seating.tableCleared = true;
    Control& sysmsg0 = client.scene().main("Sysmsg", 0);
    sysmsg0.lines.clear();
    sysmsg0.lines.emplace_back("游戏将在15秒内开始");
    // The table says the game starts within 15 seconds: the start button
    // presses itself then, as it does after every settlement (a countdown we
    // add on purpose, so that the promise on the table holds).
    if (!client.connection().launch.spectatorMode && !seating.buttonLocks[2]) StartReadyCountdown(client, ReadyClockPlace::OwnSeat);
  }
  if (seating.seatedCount == 3) {
    bringTableUp(client);
    seating.buttonLocks[5] = false;
    seating.buttonLocks[6] = false;
  }
}

}  // namespace velmora::client
