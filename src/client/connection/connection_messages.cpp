// The connection-level server messages.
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
#include "client/connection/connection_messages.h"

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

// Trims only spaces; an empty or all-space text gives an empty string.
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

// Both the pump flag and its counter are reset, so the ready countdown neither runs nor keeps its
// count.
void TableClient::stopReadyCountdown() {
  connection_.pump.setFlag(PumpTask::ReadyCountdown, false);
  connection_.pump.count(PumpTask::ReadyCountdown) = 0;
}

// The message box comes before endClient, so a watcher sees why the watched table ends.
void TableClient::endSpectating() {
  ports_.window.messageBox("Velmora", kSpectatorOver);
  endClient("a player left the watched table");
}

void HandleDeparture(TableClient& client, const wire::Packet& packet) {
  const std::uint8_t sub = packet.subCommand();
  if (sub == 0 || sub == 2) return;
  const std::uint8_t seatByte = packet.seat();
  if (sub == 1) {
    // Seat bytes above 14 are dropped here; for the rest the mask leaves the byte unchanged before
    // the view lookup.
    if (seatByte > 14) return;
    const int v = client.round().viewOf(seatByte & 15);
    client.stopReadyCountdown();
    client.round().roundInProgress = false;
    // When the seat maps to view 0, this client's own, no message or dialog is shown and no seat
    // is cleared.
    if (v != 0) {
      const std::string nickname = client.seating().info[v].nickname;
      Control& sysmsg0 = client.scene().main("Sysmsg", 0);
      sysmsg0.lines.clear();
      sysmsg0.lines.push_back(nickname + "退出了游戏！ " + shortTime(client.ports().clock.timeOfDay()));
      client.clearDepartedSeat(v);
      client.scene().form("Hero").visible = true;
      client.pauseSeconds(2);
      client.showDepartureDialog("玩家" + nickname + "退出了游戏！游戏结束！");
    }
    if (client.connection().launch.spectatorMode) client.endSpectating();
    return;
  }
  // Every other sub-command: a player lacks coins.
  const int v = client.round().viewOf(seatByte & 15);
  client.scene().main("Sysmsg", 0).lines.clear();
  client.stopReadyCountdown();
  client.round().roundInProgress = false;
  if (v != 0) {
    const std::string nickname = client.seating().info[v].nickname;
    client.clearDepartedSeat(v);
    client.ports().socket.close();
    client.scene().form("Score").visible = true;
    client.pauseSeconds(2);
    client.showDepartureDialog("玩家" + nickname + "金币不够，退出游戏！游戏结束！");
  } else {
    client.scene().form("Score").visible = true;
    client.pauseSeconds(2);
    client.showDepartureDialog("您的金币不够，请重新注册或充值后继续游戏！");
  }
  if (client.connection().launch.spectatorMode) client.endSpectating();
}

void HandleLoginResult(TableClient& client, const wire::Packet& packet) {
  // The keep-alive timer is enabled whatever the result.
  client.ports().timers.setEnabled(timer::kKeepAlive, true);
  Form& departure = client.scene().form("frmOtherExit");
  if (departure.visible) {
    // The table was closed when the dialog came up; closing it again would
    // close the connection that has just logged in.
    departure.visible = false;
    client.seating().tableCleared = false;
    client.resetSeats();
    client.resetTableDisplay();
  }
  // Cleared in every outcome, before the result is read.
  client.connection().loginPending = false;

  Control& sysmsg0 = client.scene().main("Sysmsg", 0);
  Control& sysmsg1 = client.scene().main("Sysmsg", 1);
  const std::uint8_t result = packet.subCommand();
  if (result == wire::kLoginAccepted) {
    client.connection().loginConfirmed = true;
    sysmsg0.lines.clear();
    sysmsg1.lines.clear();
    sysmsg0.lines.emplace_back("连接服务器成功！");
    sysmsg1.lines.push_back("欢迎进入" + client.config().siteAddress);
    client.postToLobby(lobby_message::kLoggedIn);
    client.play().missedTurnLimit = packet[9];
    // In hidden mode the turn clock is fixed at two seconds instead of the server's byte 11.
    client.round().defaultClockSeconds = client.connection().hiddenMode ? 2 : packet[11];

    const std::string first = trimmed(wire::readSingleByteText(packet, kFirstAdAddress));
    const std::string second = trimmed(wire::readSingleByteText(packet, kSecondAdAddress));
    client.openAdvertisementPanes(first, second);

    // A new login starts with empty score captions on all seats, zero running totals and no
    // info.qx file.
    for (int v = 0; v < kSeats; ++v) client.scene().control("Hero", "sunScore", v).caption.clear();
    client.results().runningTotals = {};
    if (client.ports().files.exists("info.qx")) client.ports().files.remove("info.qx");
    return;
  }
  // Every result other than acceptance posts kConnect to the lobby before the error lines are
  // written.
  client.postToLobby(lobby_message::kConnect);
  sysmsg0.lines.clear();
  if (result == wire::kLoginRefused) {
    sysmsg0.lines.emplace_back("启动游戏失败，请重新在大厅就座后进入游戏！");
    client.restoreLobby();
    client.endClient("login refused");
  }
  sysmsg0.lines.emplace_back("验证错误，请重新在大厅就座后进入游戏！");
  client.restoreLobby();
  client.endClient("login verification failed");
}

void HandlePlayerLeft(TableClient& client, const wire::Packet& packet) {
  const std::string name = wire::readSingleByteText(packet, kAccountName);
  // An empty name never matches: seat 0's name is emptied when a table closes.
  if (!name.empty() && name == client.round().slots[0].playerId) client.endClient("the server reports this player left");
  client.stopReadyCountdown();
  // Checking starts at view 1 because view 0 was handled above. Every seat whose id matches is
  // cleared, and an empty name matches none.
  for (int v = 1; v < kSeats; ++v) {
    if (name.empty() || name != client.round().slots[v].playerId) continue;
    Control& sysmsg0 = client.scene().main("Sysmsg", 0);
    sysmsg0.lines.clear();
    sysmsg0.lines.push_back(client.seating().info[v].nickname + "退出了游戏 " + shortTime(client.ports().clock.timeOfDay()));
    client.clearDepartedSeat(v);
  }
  // A watcher's client ends here even when the name matched no seat.
  if (client.connection().launch.spectatorMode) client.endSpectating();
}

void HandleGameEnd(TableClient& client, const wire::Packet& packet) {
  // While the window is minimised the Hero form and the pause are skipped; the dialog and the
  // reset still follow.
  if (!client.ports().window.isMinimised()) {
    client.scene().form("Hero").visible = true;
    client.pauseSeconds(2);
  }
  client.showDepartureDialog(wire::readDoubleByteText(packet, kGameEndText));
  // Score captions and running totals are cleared as after a login.
  for (int v = 0; v < kSeats; ++v) client.scene().control("Hero", "sunScore", v).caption.clear();
  client.results().runningTotals = {};
}

void HandleReady(TableClient& client, const wire::Packet& packet) {
  const std::string name = wire::readSingleByteText(packet, kAccountName);
  if (packet.subCommand() == 1) {
    for (int v = 0; v < kSeats; ++v) {
      // Seats with an empty Nid caption are skipped, so only a seat that shows a player can get
      // the mark. Each matching seat gets it.
      if (client.scene().main("Nid", v).caption.empty() || client.round().slots[v].playerId != name) continue;
      Control& mark = client.scene().main("OK", v);
      mark.visible = true;
      client.scene().bringToFront(mark);
    }
  }
  // This test runs for any sub-command. Once the marks of views 1 and 2 are both shown, the table
  // display and the seats are reset and the table is marked cleared.
  if (client.scene().main("OK", 1).visible && client.scene().main("OK", 2).visible) {
    client.resetTableDisplay();
    client.resetSeats();
    client.seating().tableCleared = true;
  }
}

void HandleReconnectStatus(TableClient& client, const wire::Packet& packet) {
  // Confirming the login here lets the reconnected client act as it would after a normal login,
  // for example opening private lines from avatars.
  if (packet.subCommand() == 1) {
    client.connection().loginConfirmed = true;
    client.connection().reconnected = true;
    client.scene().main("Sysmsg", 0).lines.clear();
    client.scene().main("Sysmsg", 1).lines.clear();
    client.scene().main("Sysmsg", 0).lines.emplace_back("正在重连服务器，请等待...！");
    return;
  }
  // Any other result shows the message, restores the lobby and ends the client.
  client.ports().window.messageBox("Velmora", "重连服务器失败，退出后请重新入座！");
  client.restoreLobby();
  client.endClient("reconnection refused");
}

}  // namespace velmora::client
