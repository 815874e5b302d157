// HandleServerPacket and the connection-level server messages.
//
// Fields read here (server to client):
//   16  byte 6 low bits: SeatMask of the player concerned; byte 15 sub-command
//       (0, 2 ignored; 1 a player left; any other a player lacks coins)
//   18  byte 9 MissedTurnLimit, byte 11 DefaultClockSeconds, byte 15 result
//       (1 accepted, 2 launch refused, other verification failed),
//       16..115 and 166..215 the two advertisement addresses
//   21  16..31 account name of the player who left
//   22  16..215 message text (double-byte)
//   23  byte 15 (1 = ready), 16..31 account name
//   29  byte 15 result (1 = reconnected)
//   all but 29: 260..261 ServerTag
#include <string>

#include "client/app/table_client.h"
#include "client/platform/lobby_port.h"
#include "client/platform/timer_port.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::client {
namespace {

constexpr wire::Field kAccountName{16, 16};
constexpr wire::Field kFirstAdAddress{16, 100};
constexpr wire::Field kSecondAdAddress{166, 50};
constexpr wire::Field kGameEndText{16, 200};
constexpr std::string_view kSpectatorOver = "有用户退出，旁观结束！";

std::string trimmed(std::string s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// "9:5:3" for 09:05:03.
std::string shortTime(const TimeOfDay& t) {
  return std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
}

}  // namespace

void TableClient::handleServerPacket(const wire::Packet& packet) {
  const std::uint8_t command = packet.command();
  if (command != wire::toByte(wire::Command::Reconnected)) {
    connection_.serverTag = {packet[wire::offset::kServerTag], packet[wire::offset::kServerTag + 1]};
  }
  if (config_.packetLog) logPacket("接收指令：", packet);

  // Each command has one handler here. A handler that meets a value it cannot
  // take (a count or index beyond its table) throws PacketFault; the entry
  // point turns that into restoring the lobby and ending the client.
  switch (static_cast<wire::Command>(command)) {
    case wire::Command::Departure: handleDeparture(packet); break;
    case wire::Command::Login: handleLoginResult(packet); break;
    case wire::Command::PlayerLeft: handlePlayerLeft(packet); break;
    case wire::Command::GameEnd: handleGameEnd(packet); break;
    case wire::Command::Ready: handleReady(packet); break;
    case wire::Command::Reconnected: handleReconnectStatus(packet); break;
    default: break;  // commands whose handlers are not part of the table yet, or unknown
  }
}

void TableClient::stopReadyCountdown() { connection_.pump.setFlag(PumpTask::ReadyCountdown, false); }

void TableClient::endSpectating() {
  ports_.window.messageBox("Velmora", kSpectatorOver);
  endClient("a player left the watched table");
}

void TableClient::handleDeparture(const wire::Packet& packet) {
  const std::uint8_t sub = packet.subCommand();
  if (sub == 0 || sub == 2) return;
  const std::uint8_t seatByte = packet.seat();
  if (sub == 1) {
    if (seatByte > 14) return;
    const int v = round_.viewOf(seatByte & 15);
    stopReadyCountdown();
    round_.roundInProgress = false;
    if (v != 0) {
      const std::string nickname = seating_.info[v].nickname;
      Control& sysmsg0 = scene_.main("Sysmsg", 0);
      sysmsg0.lines.clear();
      sysmsg0.lines.push_back(nickname + "退出了游戏！ " + shortTime(ports_.clock.timeOfDay()));
      clearDepartedSeat(v);
      scene_.form("Hero").visible = true;
      pauseSeconds(2);
      showDepartureDialog("玩家" + nickname + "退出了游戏！游戏结束！");
    }
    if (connection_.launch.spectatorMode) endSpectating();
    return;
  }
  // Every other sub-command: a player lacks coins.
  const int v = round_.viewOf(seatByte & 15);
  scene_.main("Sysmsg", 0).lines.clear();
  stopReadyCountdown();
  round_.roundInProgress = false;
  if (v != 0) {
    const std::string nickname = seating_.info[v].nickname;
    clearDepartedSeat(v);
    ports_.socket.close();
    scene_.form("Score").visible = true;
    pauseSeconds(2);
    showDepartureDialog("玩家" + nickname + "金币不够，退出游戏！游戏结束！");
  } else {
    scene_.form("Score").visible = true;
    pauseSeconds(2);
    showDepartureDialog("您的金币不够，请重新注册或充值后继续游戏！");
  }
  if (connection_.launch.spectatorMode) endSpectating();
}

void TableClient::handleLoginResult(const wire::Packet& packet) {
  ports_.timers.setEnabled(timer::kKeepAlive, true);
  Form& departure = scene_.form("frmOtherExit");
  if (departure.visible) {
    // The table was closed when the dialog came up; closing it again would
    // close the connection that has just logged in.
    departure.visible = false;
    seating_.tableCleared = false;
    resetSeats();
    resetTableDisplay();
  }
  connection_.loginPending = false;

  Control& sysmsg0 = scene_.main("Sysmsg", 0);
  Control& sysmsg1 = scene_.main("Sysmsg", 1);
  const std::uint8_t result = packet.subCommand();
  if (result == wire::kLoginAccepted) {
    connection_.loginConfirmed = true;
    sysmsg0.lines.clear();
    sysmsg1.lines.clear();
    sysmsg0.lines.emplace_back("连接服务器成功！");
    sysmsg1.lines.push_back("欢迎进入" + config_.siteAddress);
    postToLobby(lobby_message::kLoggedIn);
    play_.missedTurnLimit = packet[9];
    round_.defaultClockSeconds = connection_.hiddenMode ? 2 : packet[11];

    const std::string first = trimmed(wire::readSingleByteText(packet, kFirstAdAddress));
    const std::string second = trimmed(wire::readSingleByteText(packet, kSecondAdAddress));
    openAdvertisementPanes(first, second);

    for (int v = 0; v < kSeats; ++v) scene_.control("Hero", "sunScore", v).caption.clear();
    results_.runningTotals = {};
    if (ports_.files.exists("info.qx")) ports_.files.remove("info.qx");
    return;
  }
  postToLobby(lobby_message::kConnect);
  sysmsg0.lines.clear();
  if (result == wire::kLoginRefused) {
    sysmsg0.lines.emplace_back("启动游戏失败，请重新在大厅就座后进入游戏！");
    restoreLobby();
    endClient("login refused");
  }
  sysmsg0.lines.emplace_back("验证错误，请重新在大厅就座后进入游戏！");
  restoreLobby();
  endClient("login verification failed");
}

void TableClient::handlePlayerLeft(const wire::Packet& packet) {
  const std::string name = wire::readSingleByteText(packet, kAccountName);
  // An empty name never matches: seat 0's name is emptied when a table closes.
  if (!name.empty() && name == round_.slots[0].playerId) endClient("the server reports this player left");
  stopReadyCountdown();
  for (int v = 1; v < kSeats; ++v) {
    if (name.empty() || name != round_.slots[v].playerId) continue;
    Control& sysmsg0 = scene_.main("Sysmsg", 0);
    sysmsg0.lines.clear();
    sysmsg0.lines.push_back(seating_.info[v].nickname + "退出了游戏 " + shortTime(ports_.clock.timeOfDay()));
    clearDepartedSeat(v);
  }
  if (connection_.launch.spectatorMode) endSpectating();
}

void TableClient::handleGameEnd(const wire::Packet& packet) {
  if (!ports_.window.isMinimised()) {
    scene_.form("Hero").visible = true;
    pauseSeconds(2);
  }
  showDepartureDialog(wire::readDoubleByteText(packet, kGameEndText));
  for (int v = 0; v < kSeats; ++v) scene_.control("Hero", "sunScore", v).caption.clear();
  results_.runningTotals = {};
}

void TableClient::handleReady(const wire::Packet& packet) {
  const std::string name = wire::readSingleByteText(packet, kAccountName);
  if (packet.subCommand() == 1) {
    for (int v = 0; v < kSeats; ++v) {
      if (scene_.main("Nid", v).caption.empty() || round_.slots[v].playerId != name) continue;
      Control& mark = scene_.main("OK", v);
      mark.visible = true;
      scene_.bringToFront(mark);
    }
  }
  if (scene_.main("OK", 1).visible && scene_.main("OK", 2).visible) {
    resetTableDisplay();
    resetSeats();
    seating_.tableCleared = true;
  }
}

void TableClient::handleReconnectStatus(const wire::Packet& packet) {
  if (packet.subCommand() == 1) {
    connection_.loginConfirmed = true;
    connection_.reconnected = true;
    scene_.main("Sysmsg", 0).lines.clear();
    scene_.main("Sysmsg", 1).lines.clear();
    scene_.main("Sysmsg", 0).lines.emplace_back("正在重连服务器，请等待...！");
    return;
  }
  ports_.window.messageBox("Velmora", "重连服务器失败，退出后请重新入座！");
  restoreLobby();
  endClient("reconnection refused");
}

}  // namespace velmora::client
