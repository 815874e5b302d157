// The 50 ms pump: data arrival, the eight pump tasks, and the keep-alive.
#include <chrono>

#include "client/app/table_client.h"
#include "client/platform/lobby_port.h"
#include "client/platform/timer_port.h"
#include "client/round/turn_clock.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

// How long one run of the login send task waits for the socket before it
// lets the pump go on; the task stays pending and waits again at its next run.
constexpr std::chrono::milliseconds kLoginConnectWait{3000};

bool isLeaveTable(const wire::Packet& p) {
  return p.command() == wire::toByte(wire::Command::Departure) && p.subCommand() == wire::kLeaveTable;
}

}  // namespace

void TableClient::receiveBytes(std::span<const std::uint8_t> bytes) {
  if (!connection_.ringReceiving) {
    // A proxy negotiation owns the bytes until it reports success.
    receiveProxyBytes(bytes);
    return;
  }
  if (!connection_.receiveRing.append(bytes)) {
    if (ports_.lobby.lobbyExists()) ports_.lobby.sendSystemCommand(LobbyCommand::Restore);
    endClient("receive ring full");
  }
  connection_.pump.arm(PumpTask::Receive);
}

void TableClient::setPumpEnabled(bool on) {
  connection_.pumpEnabled = on;
  // Inside a tick the timer stays off; the tick's end applies the choice.
  if (!inPumpTick_) ports_.timers.setEnabled(timer::kBong, on);
}

void TableClient::keepAliveTick() {
  sendPacket(wire::Packet::withCommand(wire::toByte(wire::Command::KeepAlive), round_.ownMask()));
}

void TableClient::pumpTick() {
  if (inPumpTick_) return;
  ports_.timers.setEnabled(timer::kBong, false);
  inPumpTick_ = true;
  struct TickEnd {
    TableClient& c;
    ~TickEnd() {
      c.inPumpTick_ = false;
      if (!c.ended_) c.ports_.timers.setEnabled(timer::kBong, c.connection_.pumpEnabled);
    }
  } tickEnd{*this};
  PumpState& pump = connection_.pump;
  for (int& c : pump.counter) ++c;

  auto due = [&](PumpTask t) { return pump.on(t) && pump.count(t) >= kPumpThresholds[PumpState::index(t)]; };
  auto finishTurn = [&](PumpTask t) {
    if (pump.count(t) >= kPumpThresholds[PumpState::index(t)]) pump.count(t) = 0;
  };
  auto ran = [&](PumpTask t) { ++pump.runs[PumpState::index(t)]; };

  // SendTask: at most one queued packet per tick, only on a connected socket.
  if (due(PumpTask::Send)) {
    ran(PumpTask::Send);
    if (connection_.sendRing.queuedBytes() < wire::kPacketSize) {
      pump.setFlag(PumpTask::Send, false);
    } else if (ports_.socket.isConnected() && connection_.loginWritten && !connection_.proxy.negotiating()) {
      // Nothing goes out before this connection's login: the server would
      // drop the connection. During a proxy negotiation the socket talks to
      // the proxy, so queued packets wait for its success too.
      wire::Packet out;
      connection_.sendRing.pop(out);
      ports_.socket.send(out.bytes);
      ++connection_.packetsSent;
      if (isLeaveTable(out)) {
        if (!ports_.lobby.lobbyExists()) endClient("left the table without a lobby window");
        ports_.window.minimise();
        scene_.form("MainForm").minimised = true;
        restoreLobby();
      }
    }
    pump.count(PumpTask::Send) = 0;
  }
  finishTurn(PumpTask::Send);

  // ReceiveTask: the idle time-out, then at most one packet to the dispatcher.
  if (due(PumpTask::Receive)) {
    ran(PumpTask::Receive);
    if (round_.roundInProgress && ++connection_.receiveIdleCount >= kReceiveIdleLimit) {
      if (!ports_.lobby.lobbyExists()) endClient("idle time-out without a lobby window");
      returnToLobbyAndClear();
      connection_.receiveIdleCount = 0;
    }
    if (connection_.receiveRing.takePacket(connection_.dispatchPacket)) {
      ++connection_.packetsDispatched;
      handleServerPacket(connection_.dispatchPacket);
      if (round_.roundInProgress) connection_.receiveIdleCount = 0;
    }
    pump.count(PumpTask::Receive) = connection_.receiveRing.hasPacket() ? 1 : 0;
  }
  finishTurn(PumpTask::Receive);

  // LoginSendTask: the login goes out once the socket is connected, straight
  // to the socket. While the connection is not up the task stays pending.
  if (due(PumpTask::LoginSend)) {
    ran(PumpTask::LoginSend);
    if (!connection_.loginWaitAnnounced) {
      postToLobby(lobby_message::kConnect);
      connection_.loginWaitAnnounced = true;
    }
    if (waitUntil([&] { return ports_.socket.isConnected(); }, kLoginConnectWait)) {
      connection_.loginWaitAnnounced = false;
      connection_.loginPending = true;
      postToLobby(lobby_message::kLoggedIn);
      ports_.socket.send(connection_.loginPacket.bytes);
      connection_.loginWritten = true;
      pump.arm(PumpTask::ConnectionWatch);
      pump.setFlag(PumpTask::LoginSend, false);
    }
    pump.count(PumpTask::LoginSend) = 0;
  }
  finishTurn(PumpTask::LoginSend);

  // BlinkTask: the chat button alternates while the blink count lasts.
  if (due(PumpTask::Blink)) {
    ran(PumpTask::Blink);
    if (chat_.blinkCount > 0) {
      seams_->showChatButton(*this, chat_.blinkCount % 2 == 0);
      --chat_.blinkCount;
    } else {
      seams_->showChatButton(*this, false);
      pump.setFlag(PumpTask::Blink, false);
    }
    pump.count(PumpTask::Blink) = 0;
  }
  finishTurn(PumpTask::Blink);

  if (due(PumpTask::TurnCountdown) && connection_.loginConfirmed) {
    ran(PumpTask::TurnCountdown);
    TurnCountdownStep(*this);
    pump.count(PumpTask::TurnCountdown) = 0;
  }
  finishTurn(PumpTask::TurnCountdown);

  if (due(PumpTask::ReadyCountdown) && connection_.loginConfirmed) {
    ran(PumpTask::ReadyCountdown);
    ReadyCountdownStep(*this);
    if (round_.clockSeconds < 1) {
      scene_.main("Number").visible = false;
      scene_.main("Time_Img").visible = false;
      if (!round_.myCallTurn) pressStartForLocalPlayer();
      pump.setFlag(PumpTask::ReadyCountdown, false);
    }
    pump.count(PumpTask::ReadyCountdown) = 0;
  }
  finishTurn(PumpTask::ReadyCountdown);

  // ConnectionWatchTask: a lost connection leads back to the lobby outside a
  // round, to a reconnection inside one once the login was confirmed. A
  // server that refuses a login answers and closes at once: what it said
  // before closing is dispatched first, or the refusal would be cleared away
  // unread with the table.
  if (due(PumpTask::ConnectionWatch)) {
    ran(PumpTask::ConnectionWatch);
    if (!ports_.socket.isConnected() && !connection_.receiveRing.hasPacket()) {
      if (!ports_.lobby.lobbyExists()) {
        endClient("connection lost without a lobby window");
      } else if (!round_.roundInProgress) {
        returnToLobbyAndClear();
      } else if (connection_.loginConfirmed) {
        connection_.loginConfirmed = false;
        pump.setFlag(PumpTask::ConnectionWatch, false);
        pump.count(PumpTask::ConnectionWatch) = 0;
        beginReconnection();
      }
    }
    pump.count(PumpTask::ConnectionWatch) = 0;
  }
  finishTurn(PumpTask::ConnectionWatch);

  if (due(PumpTask::BubbleHide)) {
    ran(PumpTask::BubbleHide);
    BubbleHideStep(*this);
    pump.count(PumpTask::BubbleHide) = 0;
  }
  finishTurn(PumpTask::BubbleHide);

}

void TableClient::pressStartForLocalPlayer() {
  if (!seating_.tableCleared) {
    seams_->showStartButton(*this, true);
    seating_.buttonLocks[2] = true;
    clearTableOnce();
  }
  queueStartRequest();
}

void TableClient::clearTableOnce() {
  if (seating_.tableCleared) return;
  resetTableDisplay();
  resetRound();
  seating_.tableCleared = true;
}

void TableClient::queueStartRequest() {
  wire::Packet start = wire::Packet::withCommand(wire::toByte(wire::Command::Departure), round_.ownMask());
  start.setSubCommand(wire::kStartRequest);
  sendPacket(start);
}

}  // namespace velmora::client
