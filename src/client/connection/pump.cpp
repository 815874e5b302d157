// The 50 ms pump: data arrival, the eight pump tasks, and the keep-alive.
#include <algorithm>
#include <chrono>
#include <cstdint>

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

// ---- idle ticks -----------------------------------------------------------
//
// Each tick raises every counter and starts a counter that reached its
// threshold again from 0, so over idle ticks a counter c below its threshold
// moves to (c + n) % threshold and reaches the threshold (c + n) / threshold
// times. A task is idle when it is off, when its run has nothing to do until
// an event arrives (a watched connection that is up, a receive with nothing
// in the ring, packets queued for a connection not yet up), or when it
// cannot run before the login is confirmed.

namespace {

constexpr std::uint64_t kNever = ~std::uint64_t{0};

// Ticks until the counter next reaches its threshold (1 at least).
std::uint64_t ticksToRun(int counter, int threshold) {
  return counter < threshold ? static_cast<std::uint64_t>(threshold - counter) : 1;
}

}  // namespace

std::uint64_t TableClient::idlePumpTicks() const {
  if (ended_ || inPumpTick_ || !connection_.pumpEnabled) return 0;
  const PumpState& pump = connection_.pump;
  const bool packetWaiting = connection_.receiveRing.hasPacket();
  std::uint64_t idle = kNever;
  for (std::size_t i = 0; i < kPumpTaskCount; ++i) {
    if (!pump.flag[i]) continue;
    const auto task = static_cast<PumpTask>(i);
    const int threshold = kPumpThresholds[i];
    const std::uint64_t first = ticksToRun(pump.counter[i], threshold);
    std::uint64_t task_idle = first - 1;  // the task's next run does something
    switch (task) {
      case PumpTask::Send:
        // Packets wait for the connection and its login: until then the
        // task's runs find nothing they may send.
        if (connection_.sendRing.queuedBytes() >= wire::kPacketSize &&
            !(ports_.socket.isConnected() && connection_.loginWritten && !connection_.proxy.negotiating()))
          task_idle = kNever;
        break;
      case PumpTask::Receive:
        if (packetWaiting) break;
        if (!round_.roundInProgress) {
          task_idle = kNever;
        } else {
          // Each run raises the idle count; the run that reaches the limit
          // gives the table up.
          const int quietRuns = kReceiveIdleLimit - 1 - connection_.receiveIdleCount;
          if (quietRuns > 0) task_idle = first - 1 + static_cast<std::uint64_t>(quietRuns) * threshold;
        }
        break;
      case PumpTask::TurnCountdown:
      case PumpTask::ReadyCountdown:
        if (!connection_.loginConfirmed) task_idle = kNever;
        break;
      case PumpTask::ConnectionWatch:
        if (ports_.socket.isConnected() || packetWaiting) task_idle = kNever;
        break;
      default:
        break;
    }
    idle = std::min(idle, task_idle);
  }
  return idle;
}

void TableClient::skipIdlePumpTicks(std::uint64_t ticks) {
  PumpState& pump = connection_.pump;
  for (std::size_t i = 0; i < kPumpTaskCount; ++i) {
    const auto threshold = static_cast<std::uint64_t>(kPumpThresholds[i]);
    auto counter = static_cast<std::uint64_t>(pump.counter[i]);
    std::uint64_t left = ticks, reached = 0;
    if (left > 0 && counter >= threshold) {  // wraps at the first tick
      counter = 0;
      reached = 1;
      --left;
    }
    reached += (counter + left) / threshold;
    pump.counter[i] = static_cast<int>((counter + left) % threshold);
    if (!pump.flag[i]) continue;
    const auto task = static_cast<PumpTask>(i);
    // The idle tasks that still run: their runs are counted, and the
    // receive task's runs during a round count towards its time-out.
    if (task == PumpTask::Send || task == PumpTask::ConnectionWatch) {
      pump.runs[i] += reached;
    } else if (task == PumpTask::Receive) {
      pump.runs[i] += reached;
      if (round_.roundInProgress) connection_.receiveIdleCount += static_cast<int>(reached);
    }
  }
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
