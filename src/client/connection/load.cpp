// The table window's load: checks, initial state, the command line, the
// login packet and the start of the connection.
#include <variant>

#include "client/app/table_client.h"
#include "client/autoplay/autoplay.h"
#include "client/platform/lobby_port.h"
#include "client/platform/timer_port.h"
#include "wire/gbk.h"

namespace velmora::client {
namespace {

// Title of both warning boxes shown during the load.
constexpr std::string_view kWarningTitle = "警告";

// Only sets each timer's period (the constants name them in milliseconds); turning a timer on is
// left to the code that needs it, so this can run before any of them is enabled.
void setTimerIntervals(TimerPort& timers) {
  timers.setInterval(timer::kBong, kPumpIntervalMs);
  timers.setInterval(timer::kKeepAlive, kKeepAliveIntervalMs);
  timers.setInterval(timer::kChat, 800);
  timers.setInterval(timer::kMusic, 500);
  timers.setInterval(timer::kFormer, 3000);
  timers.setInterval(timer::kCount, 3000);
  timers.setInterval(timer::kReconnect, 1);
}

}  // namespace

void TableClient::loadTable(std::string_view commandLine) {
  setTimerIntervals(ports_.timers);

  // 1. One copy per program folder.
  if (ports_.window.anotherInstanceRunning()) {
    // The lobby is restored before the client ends so the player is not left without a window.
    ports_.window.messageBox(kWarningTitle, "Velmora已经运行！");
    restoreLobby();
    endClient("another copy is already running");
  }
  // 2. A fresh diagnostic log.
  if (config_.packetLog) ports_.files.write("log.txt", "");
  // 3. Without a lobby window the client ends here, silently.
  restoreLobby();
  // 4.
  round_.defaultClockSeconds = 20;
  connection_.hiddenMode = false;
  connection_.hiddenNoCounting = false;
  // 5.
  seams_->fitWindowToScreen(*this);
  // 6. The pump's tasks and the flags.
  connection_.pump.allOff();
  connection_.pump.count(PumpTask::ConnectionWatch) = 0;
  round_.myCallTurn = false;
  chat_.gateOpen = true;
  play_.myTurnToPlay = false;
  connection_.loginPending = false;
  sound_.musicOn = sound_.effectsOn = sound_.voiceOn = true;
  // 7.
  seams_->buildSoundTable(*this);
  // 8.
  connection_.receiveIdleCount = 0;
  seating_.tableCleared = false;
  seating_.seatedCount = 0;
  chat_.blinkCount = 0;
  view_.pictures = BuildPictureTables(view_.layoutScale);
  seams_->buildPictureTables(*this);
  seams_->layoutTable(*this);
  SwitchAutoPlay(*this, config_.autoPlay);

  // 9. The command line.
  LaunchParse parsed = parseCommandLine(commandLine);
  // An empty line gets a message box for the player; a malformed one only a fault end with its
  // reason.
  if (std::holds_alternative<EmptyCommandLine>(parsed)) {
    ports_.window.messageBox(kWarningTitle, "本游戏需从游戏大厅中启动！");
    endClient("started without launch parameters");
  }
  if (auto* fault = std::get_if<LaunchFault>(&parsed)) faultEnd("bad launch parameters: " + fault->reason);
  // The parameters live in connection_ from here on; the reference below points at that copy, not
  // at the parse result.
  connection_.launch = std::move(std::get<LaunchParameters>(parsed));
  const LaunchParameters& launch = connection_.launch;
  // Seat 0 is this client's own; watchedSeat stays 0 unless the line was a spectator's.
  seating_.info[0].seatNumber = launch.watchedSeat;
  round_.slots[0].playerId = launch.loginName;
  showTableCaption(launch.tableCaption);

  // 10.
  Control& sysmsg0 = scene_.main("Sysmsg", 0);
  sysmsg0.lines.clear();
  sysmsg0.lines.emplace_back("正在连接服务器...");

  // 11.
  setPumpEnabled(false);
  // Received bytes go to the receive ring; startProxy turns this off again while the proxy
  // negotiates.
  connection_.ringReceiving = true;

  // 12. The login packet; the code is not kept anywhere else.
  auto login = buildLoginPacket(launch.loginName, launch.loginCode);
  // Zeroing the characters before clear matters because clear keeps the buffer and its bytes; it
  // is done before the fault check so the code is wiped even when no packet could be built.
  connection_.launch.loginCode.assign(connection_.launch.loginCode.size(), '\0');
  connection_.launch.loginCode.clear();
  if (auto* fault = std::get_if<LaunchFault>(&login)) faultEnd("bad launch parameters: " + fault->reason);
  connection_.loginPacket = std::get<wire::Packet>(login);

  // 13.
  startConnection();

  // 14.
  Form& main = scene_.form("MainForm");
  main.visible = true;
  seams_->layoutTableAfterShow(*this);

  // 15.
  round_.slots[0].seatMask = 0;
  connection_.reconnected = false;
  connection_.stayedAfterDeparture = false;

  // 16. From here on the lobby's messages reach the table.
  lobbyHookInstalled_ = true;
}

// Below layout scale 1 the size is first reset to 10; a caption over 10 characters then loses 2
// points, e.g. scale 0.8 with 12 characters gives 8.
void TableClient::showTableCaption(std::string_view caption) {
  Control& location = scene_.main("Location");
  if (view_.layoutScale < 1) location.fontSize = 10;
  if (wire::utf8Length(caption) > 10) location.fontSize -= 2;
  scene_.bringToFront(location);
  location.caption = caption;
  location.visible = true;
}

// Shared by the first load and the lobby's connect message, so both login flags start cleared each
// time.
void TableClient::startConnection() {
  const LaunchParameters& launch = connection_.launch;
  connection_.loginWaitAnnounced = false;
  connection_.loginWritten = false;
  switch (launch.connectMode) {
    case static_cast<std::int16_t>(ConnectMode::Direct):
      // toPort accepts 0, so a zero port is refused here rather than during parsing.
      if (launch.serverPort == 0) faultEnd("server port out of range");
      ports_.socket.connectTo(launch.serverHost, launch.serverPort);
      setPumpEnabled(true);
      connection_.pump.arm(PumpTask::LoginSend);
      break;
    case static_cast<std::int16_t>(ConnectMode::Proxy):
      // Through a proxy the login goes out only after the proxy reports the server reached, so the
      // pump must not send it now.
      connection_.pump.setFlag(PumpTask::LoginSend, false);
      startProxy();
      break;
    default:
      // No connection: the table shows "connecting" and waits.
      break;
  }
}

}  // namespace velmora::client
