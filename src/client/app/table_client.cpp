/*
 * Carries every event from the front end into the table core and holds the machinery for ending
 * the client. Each entry point runs its body through guarded, which returns at once after the end,
 * swallows the ClientEnded unwinding that endClient starts, and turns a PacketFault or any
 * std::exception into faultEnd. Waits run other events through the event-loop port, so entry
 * points nest; after a wait, throwIfEnded carries an end from a nested event out to the outer one.
 * Load runs once, and most input and lobby messages reach their handlers only after
 * lobbyHookInstalled_ has been set.
 */
#include "client/app/table_client.h"

#include <exception>

#include "client/autoplay/autoplay.h"
#include "client/platform/timer_port.h"
#include "client/chat/chat.h"
#include "client/sound/sound_player.h"
#include "client/play/play_relay.h"
#include "client/play/previous_plays.h"
#include "client/results/round_record.h"
#include "client/results/seat_info.h"
#include "client/view/list_scroll.h"

namespace velmora::client {
namespace {

// Thrown by endClient to abandon the rest of the current event; caught by the
// entry point that started it.
struct ClientEnded {};

}  // namespace

// seams_ starts at the default presentation owned here. setPresentation only redirects the
// pointer, and the default stays alive as long as the client.
TableClient::TableClient(Ports ports, ClientConfig config)
    : ports_(ports),
      config_(std::move(config)),
      defaultSeams_(std::make_unique<PresentationSeams>()),
      seams_(defaultSeams_.get()) {}

TableClient::~TableClient() = default;

template <typename F>
void TableClient::guarded(F&& body) {
  // After the end every entry point is a no-op, so late events touch no state.
  if (ended_) return;
  try {
    body();
  } catch (const ClientEnded&) {
  } catch (const PacketFault& fault) {
    // faultEnd never returns normally; it always ends by throwing ClientEnded, hence the inner
    // catch. Without that catch the exception would escape the entry point.
    try {
      faultEnd(fault.what);
    } catch (const ClientEnded&) {
    }
  } catch (const std::exception& e) {
    try {
      faultEnd(std::string("run-time fault: ") + e.what());
    } catch (const ClientEnded&) {
    }
  }
}

void TableClient::throwIfEnded() const {
  if (ended_) throw ClientEnded{};
}

void TableClient::endClient(std::string_view reason) {
  // A second end keeps the first reason and does not call the end port again, but it still throws
  // so that the caller stops.
  if (!ended_) {
    ended_ = true;
    endReason_ = reason;
    for (std::string_view name : {timer::kBong, timer::kKeepAlive, timer::kChat, timer::kMusic, timer::kFormer,
                                  timer::kCount, timer::kReconnect, timer::kAutoPlay})
      ports_.timers.setEnabled(name, false);
    ports_.end.endClient(reason);
  }
  throw ClientEnded{};
}

void TableClient::faultEnd(std::string_view reason) {
  // The lobby is restored only on the first end. The command's result is not checked, because the
  // client ends either way.
  if (!ended_ && ports_.lobby.lobbyExists()) ports_.lobby.sendSystemCommand(LobbyCommand::Restore);
  endClient(reason);
}

// ---- waits ---------------------------------------------------------------

bool TableClient::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  // The predicate also turns true once the client has ended. A nested event that ends the client
  // therefore stops the wait early, and throwIfEnded then unwinds this event too.
  bool held = ports_.events.waitProcessingEvents([&] { return ended_ || done(); }, bound);
  throwIfEnded();
  return held;
}

void TableClient::waitSeconds(double seconds) {
  // Seconds are truncated to whole milliseconds: 1.5 gives 1500, and the wait holds once more than
  // 1500 ms have passed. The bound of 1501 ms leaves room for that strict test.
  const auto span = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
  const std::int64_t start = ports_.clock.nowMs();
  waitUntil([&] { return ports_.clock.nowMs() - start > span.count(); }, span + std::chrono::milliseconds(1));
}

void TableClient::pauseSeconds(double seconds) {
  // No other event runs during the pause, so nothing can end the client inside it.
  ports_.events.pause(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
}

// ---- lobby link ------------------------------------------------------------

void TableClient::restoreLobby() {
  // The client ends both when the lobby window is missing and when it refuses the command.
  if (!ports_.lobby.lobbyExists() || !ports_.lobby.sendSystemCommand(LobbyCommand::Restore))
    endClient("the lobby window is gone");
}

void TableClient::minimizeLobby() {
  if (!ports_.lobby.lobbyExists() || !ports_.lobby.sendSystemCommand(LobbyCommand::Minimise))
    endClient("the lobby window is gone");
}

void TableClient::postToLobby(std::uint32_t number) {
  // Without a lobby the post is dropped silently, unlike restore and minimise.
  if (ports_.lobby.lobbyExists()) ports_.lobby.post(number);
}

// ---- events ------------------------------------------------------------------

void TableClient::resetTableDisplay() {
  // The presentation clears its part first, then the play table state is reset.
  seams_->resetTableDisplay(*this);
  ResetPlayTable(*this);
}

void TableClient::onWindowActivated() {
  guarded([&] { ports_.window.focus("MainForm", "Chat", 0); });
}

void TableClient::onWindowRestored() {
  guarded([&] {
    // A restore before load is ignored. Raising the table and then clearing topmost brings it to
    // the front without leaving it on top. The lobby is minimised, and the hidden flags, the
    // 20-second default turn clock and the missed-turn count go back to their starting values.
    if (!loaded_) return;
    Form& main = scene_.form("MainForm");
    main.minimised = false;
    main.left = 0;
    main.top = 0;
    ports_.window.setTopmost("MainForm", true);
    ports_.window.setTopmost("MainForm", false);
    minimizeLobby();
    connection_.hiddenMode = false;
    connection_.hiddenNoCounting = false;
    round_.defaultClockSeconds = 20;
    play_.missedTurns = 0;
  });
}

void TableClient::onWindowClosing() {
  guarded([&] {
    // Sound shuts down first because endClient does not return.
    sound::shutDownSound(*this);
    endClient("the table window was closed");
  });
}

void TableClient::onSocketConnected() {
  // A direct connection needs nothing here: the login send task polls the
  // socket state. A proxy connection starts its negotiation.
  guarded([&] { proxyConnected(); });
}

void TableClient::onSocketClosed() {
  guarded([&] { ports_.socket.close(); });
}

void TableClient::onTimer(std::string_view name) {
  guarded([&] {
    if (name == timer::kBong) {
      pumpTick();
    } else if (name == timer::kKeepAlive) {
      keepAliveTick();
    } else if (name == timer::kChat) {
      chat::gateTick(*this);
    } else if (name == timer::kMusic) {
      sound::delayedSoundTick(*this);
    } else if (name == timer::kFormer) {
      PreviousPlaysTick(*this);
    } else if (name == timer::kCount || name == timer::kReconnect) {
      // Both timers share one handler, which tells them apart by name. Any timer name not listed
      // here is ignored.
      reconnectTimer(name);
    } else if (name == timer::kAutoPlay) {
      AutoPlayTick(*this);
    }
  });
}

// Input goes to the handlers of the table's controls once the table has
// loaded; a control nothing handles simply does not react.
void TableClient::onPointerMove(const ControlRef& control, double, double) {
  guarded([&] {
    // The presentation sees every pointer move, even before loading has finished; the info panel
    // for a Tou control waits for the hook.
    seams_->pointerMoved(*this, control.form, control.name, control.index);
    if (lobbyHookInstalled_ && control.form == "MainForm" && control.name == "Tou") ShowInfoPanel(*this, control.index);
  });
}
void TableClient::onLeftButtonDown(const ControlRef& control, double, double) {
  guarded([&] {
    seams_->buttonPressed(*this, control.form, control.name, control.index, true);
    if (lobbyHookInstalled_) routeButtonDown(control);
  });
}
void TableClient::onLeftButtonUp(const ControlRef& control) {
  guarded([&] { seams_->buttonPressed(*this, control.form, control.name, control.index, false); });
}
void TableClient::onLeftClick(const ControlRef& control) {
  guarded([&] {
    if (lobbyHookInstalled_) routeClick(control);
  });
}
void TableClient::onListDoubleClick(const ControlRef& list, int line) {
  guarded([&] {
    if (lobbyHookInstalled_) chat::routeDoubleClick(*this, list, line);
  });
}
void TableClient::onListClick(const ControlRef& list, int line) {
  guarded([&] {
    if (lobbyHookInstalled_ && list.form == "Hero" && list.name == "Num") ShowHistoryRound(*this, line);
  });
}
void TableClient::onRightClick(const ControlRef& control) {
  guarded([&] {
    if (lobbyHookInstalled_) routeRightClick(control);
  });
}
void TableClient::onListScroll(const ControlRef& list, int firstLine) {
  guarded([&] {
    if (lobbyHookInstalled_) ScrollList(scene_, list.form, list.name, list.index, firstLine);
  });
}
void TableClient::onOtherButtonDown(const ControlRef& control) {
  guarded([&] {
    if (lobbyHookInstalled_) routeOtherButtonDown(control);
  });
}
void TableClient::onKey(const ControlRef& control, const KeyPress& key) {
  guarded([&] {
    if (lobbyHookInstalled_) routeKey(control, key);
  });
}
void TableClient::onTextChanged(const ControlRef& control, std::string_view text) {
  guarded([&] {
    // The caption is updated even before the hook, so the scene always holds what the box shows.
    // Only MainForm's Chat box runs the chat logic.
    scene_.control(control.form, control.name, control.index).caption = text;
    if (control.form == "MainForm" && control.name == "Chat") chat::chatBoxChanged(*this);
  });
}
void TableClient::onAdvertisementLoaded(int pane) {
  guarded([&] { seams_->advertisementLoaded(*this, pane); });
}
void TableClient::onAdvertisementFailed(int pane) {
  guarded([&] { seams_->advertisementFailed(*this, pane); });
}

}  // namespace velmora::client

namespace velmora::client {

void TableClient::load(std::string_view commandLine) {
  guarded([&] {
    // loaded_ is set before loadTable runs, so a nested or later call returns at once even if
    // loading waits or fails.
    if (loaded_) return;
    loaded_ = true;
    loadTable(commandLine);
  });
}

void TableClient::onSocketData(std::span<const std::uint8_t> bytes) {
  guarded([&] { receiveBytes(bytes); });
}

void TableClient::onServerPacket(const wire::Packet& packet) {
  // The dispatcher runs directly, without the byte buffering and pump that onSocketData goes
  // through.
  guarded([&] { handleServerPacket(packet); });
}

void TableClient::onLobbyMessage(std::uint32_t number) {
  guarded([&] {
    // Lobby messages that arrive before the hook is installed are dropped, not queued.
    if (!lobbyHookInstalled_) return;
    lobbyMessageHandler(number);
  });
}

}  // namespace velmora::client
