// Leaving the table and the messages from the lobby window.
#include "client/app/table_client.h"
#include "client/view/list_scroll.h"
#include "client/platform/lobby_port.h"
#include "client/platform/timer_port.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr std::chrono::milliseconds kSocketCloseWait{2000};
constexpr std::string_view kRecordFile = "info.qx";

// A seat's picture and captions at the table.
struct SeatCaptions {
  explicit SeatCaptions(Scene& scene)
      : picture(scene.mainArray("Tou")), nickname(scene.mainArray("Nid")), coins(scene.mainArray("Cash")),
        level(scene.mainArray("Level")) {}
  void clear(int v) {
    picture[v].pictureId = 0;
    nickname[v].caption.clear();
    coins[v].caption.clear();
    level[v].caption.clear();
  }
  ControlArray &picture, &nickname, &coins, &level;
};

}  // namespace

void TableClient::closeTable() {
  // 1..3: nothing of the old table runs on.
  round_.roundInProgress = false;
  seating_.buttonLocks[2] = true;
  connection_.pump.allOff();
  connection_.pump.count(PumpTask::ConnectionWatch) = 0;
  round_.myCallTurn = false;
  setPumpEnabled(false);
  ports_.timers.setEnabled(timer::kKeepAlive, false);
  // 4.
  scene_.main("Sysmsg", 0).lines.clear();
  scene_.main("Sysmsg", 1).lines.clear();
  // 5.
  ports_.socket.close();
  connection_.loginPending = false;
  // A proxy connection still on its way is dropped with it: no greeting
  // goes out when the socket reports it connected after all.
  connection_.proxy.awaitingSocket = false;
  connection_.proxy.state = ProxyState::Idle;
  connection_.proxy.resetBuffer();
  waitUntil([&] { return !ports_.socket.isConnected(); }, kSocketCloseWait);
  // 6..7: the seats and the two result dialogs.
  SeatCaptions captions(scene_);
  ControlArray &heroPicture = scene_.array("Hero", "Tou"), &heroName = scene_.array("Hero", "ID"),
               &heroGrade = scene_.array("Hero", "Grade"), &scorePicture = scene_.array("Score", "Tou"),
               &scoreName = scene_.array("Score", "ID"), &scoreSheet = scene_.array("Score", "State"),
               &ready = scene_.mainArray("OK"), &bubble = scene_.mainArray("Speak");
  for (int v = 0; v < kSeats; ++v) {
    captions.clear(v);
    round_.slots[v].playerId.clear();
    round_.slots[v].seatMask = 0;
    seating_.info[v].clear();

    heroPicture[v].pictureId = 0;
    heroName[v].caption.clear();
    heroGrade[v].lines.clear();
    scorePicture[v].pictureId = 0;
    scoreName[v].caption.clear();
    scoreSheet[v].lines.clear();
    scoreSheet[v + 4].lines.clear();
    ready[v].visible = false;
    bubble[v].visible = false;
  }
  scene_.control("Hero", "Num").lines.clear();
  scene_.form("Hero").visible = false;
  scene_.form("Score").visible = false;
  // 8.
  scene_.control("Talk", "Text1").lines.clear();
  scene_.forEachControl([](Control& c) {
    if (c.kind == ControlKind::List && (c.form == "Hero" || c.form == "Score" || c.form == "Talk")) ScrollToDefault(c);
  });
  // 9.
  connection_.receiveRing.clear();
  connection_.sendRing.clear();
  seating_.seatedCount = 0;
  round_.roundInProgress = false;
  // 10.
  ControlArray &wildCards = scene_.mainArray("imgWildCard"), &callButtons = scene_.mainArray("btnCallLandlord"),
               &callOptions = scene_.mainArray("btnCallOption"), &callMarks = scene_.mainArray("imgCallMark");
  for (int i = 0; i < 4; ++i) wildCards[i].visible = false;
  for (int i = 0; i < 2; ++i) {
    callButtons[i].visible = false;
    callOptions[i].visible = false;
  }
  for (int i = 0; i < 3; ++i) callMarks[i].visible = false;
  results_.roundCount = 0;
  // 11.
  if (ports_.files.exists(kRecordFile)) ports_.files.remove(kRecordFile);
  // 12.
  play_.missedTurns = 0;
  seams_->clearPhraseButtonHover(*this);
  scene_.form("frmOtherExit").visible = false;
  scene_.form("frmExit").visible = false;
  connection_.hiddenNoCounting = false;
}

void TableClient::clearClosedTable() {
  // Like every other leave, the lobby's leaves take the last round's cards
  // and seats off the table too, so the next table starts clean.
  closeTable();
  resetSeats();
  resetTableDisplay();
}

void TableClient::returnToLobbyAndClear() {
  ports_.window.minimise();
  scene_.form("MainForm").minimised = true;
  restoreLobby();
  seating_.tableCleared = false;
  closeTable();
  resetSeats();
  resetTableDisplay();
}

void TableClient::clearDepartedSeat(int v) {
  seating_.tableCleared = false;
  if (seating_.seatedCount > 0) --seating_.seatedCount;
  scene_.main("OK", v).visible = false;
  SeatCaptions(scene_).clear(v);
  round_.slots[v].playerId.clear();
  seating_.info[v].clear();
}

void TableClient::showDepartureDialog(std::string_view text) {
  // The table is cleared first so that clearing it cannot take the dialog
  // down with it: the player reads the message and answers it afterwards.
  returnToLobbyAndClear();
  scene_.control("frmOtherExit", "Label1").caption = text;
  Form& dialog = scene_.form("frmOtherExit");
  const Form& main = scene_.form("MainForm");
  dialog.left = main.left + (main.width - dialog.width) / 2;
  dialog.top = main.top + (main.height - dialog.height) / 2;
  dialog.topmost = true;
  dialog.visible = true;
  ports_.window.setTopmost("frmOtherExit", true);
}

void TableClient::sendLeaveNow() {
  wire::Packet leave = wire::Packet::withCommand(wire::toByte(wire::Command::Departure), round_.ownMask());
  leave.setSubCommand(wire::kLeaveTable);
  connection_.pump.allOff();
  connection_.pump.count(PumpTask::ConnectionWatch) = 0;
  setPumpEnabled(false);
  ports_.timers.setEnabled(timer::kKeepAlive, false);
  ports_.socket.send(leave.bytes);
  waitSeconds(connection_.reconnected ? 0.8 : 0.4);
}

void TableClient::lobbyMessageHandler(std::uint32_t number) {
  auto leaveIfConnected = [&] {
    if (ports_.socket.isConnected()) {
      connection_.pump.setFlag(PumpTask::ConnectionWatch, false);
      connection_.pump.count(PumpTask::ConnectionWatch) = 0;
      sendLeaveNow();
    }
  };
  switch (number) {
    case lobby_message::kRoundRunning:
      postToLobby(round_.roundInProgress ? lobby_message::kRoundRunning : lobby_message::kLeft);
      break;
    case lobby_message::kLoggedIn:
      if (!ports_.lobby.lobbyExists()) break;
      if (connection_.loginPending) {
        postToLobby(lobby_message::kLoginPending);
      } else if (round_.roundInProgress) {
        postToLobby(lobby_message::kRoundRunning);
      } else {
        leaveIfConnected();
        clearClosedTable();
        postToLobby(lobby_message::kLeft);
      }
      break;
    case lobby_message::kLeft:
      leaveIfConnected();
      clearClosedTable();
      break;
    case lobby_message::kConnect:
      // The watch would take the socket closed for a new connection as a lost
      // one; the login send turns it on again once the login is written.
      connection_.pump.setFlag(PumpTask::ConnectionWatch, false);
      connection_.pump.count(PumpTask::ConnectionWatch) = 0;
      connection_.ringReceiving = true;
      if (connection_.launch.connectMode == static_cast<std::int16_t>(ConnectMode::Direct)) {
        if (ports_.socket.state() != SocketState::Closed) ports_.socket.close();
        connection_.loginPacket.setCommand(wire::toByte(wire::Command::Login));
      }
      startConnection();
      seating_.buttonLocks[2] = false;
      seams_->showStartButton(*this, false);
      scene_.main("Time_Img").visible = false;
      scene_.main("Number").visible = false;
      break;
    default:
      break;
  }
}

}  // namespace velmora::client
