// TableClient: the whole table client as one object, with no Qt and no
// globals. It owns all table state (plain structs grouped by concern), the
// scene, and references to the ports it was given.
//
// For the front-end author:
//   1. Implement the ports of client/platform/ (ports.h lists them) and
//      construct one TableClient with them:
//        velmora::client::TableClient client(ports, {.packetLog = getenv(...)});
//   2. Optionally install the presentation (client/view) with
//      client.setPresentation(view) before load().
//   3. Call client.load(commandLine) once, with the arguments joined by single
//      spaces. It sets timer intervals, writes the scene and starts connecting.
//   4. Forward events as they happen:
//        socket   -> onSocketConnected(), onSocketData(bytes), onSocketClosed()
//        timers   -> onTimer(name)           (names in client/platform/timer_port.h)
//        lobby    -> onLobbyMessage(number)  (posts from the lobby: 22, 771, 1024, 1125)
//        window   -> onWindowActivated(), onWindowRestored(), onWindowClosing()
//        input    -> onPointerMove / onLeftButtonDown / onLeftButtonUp / onLeftClick /
//                    onRightClick / onKey / onTextChanged, each naming the control as
//                    in the scene (form, name, index). These are the only way in:
//                    the core forwards what the presentation reacts to (hover,
//                    pressed pictures) to its PresentationSeams.
//        ad panes -> onAdvertisementLoaded(pane), onAdvertisementFailed(pane), for the
//                    pages the core asked for through WindowPort::navigateAdvertisement
//   5. Redraw from scene() after every event. Entry points never throw.
//   6. Once the core has called EndPort::endClient, ended() is true and every
//      entry point does nothing; a real front end has already exited by then.
// Entry points may re-enter (a wait inside one runs other events through the
// event-loop port); that is expected and safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "client/app/client_state.h"
#include "client/app/presentation_seams.h"
#include "client/autoplay/autoplay_state.h"
#include "client/counter/counter_state.h"
#include "client/connection/connection_state.h"
#include "client/platform/ports.h"
#include "client/results/player_info.h"
#include "client/round/table_state.h"
#include "client/view/scene.h"
#include "wire/packet.h"

namespace velmora::client {

// A control as the front end reports it.
struct ControlRef {
  std::string_view form = "MainForm";
  std::string_view name;
  int index = 0;
};

enum class Key : std::uint8_t { Other, F1, Escape, Enter, Up, Down, Left, Right, Space, Character, Backspace };

struct KeyPress {
  Key key = Key::Other;
  char32_t character = 0;  // Key::Character: the character typed (e.g. U'c')
  bool alt = false;
  bool control = false;
  bool shift = false;
  int caret = -1;  // text boxes: characters before the caret, -1 when not known
};

struct ClientConfig {
  bool packetLog = false;  // diagnostic log "log.txt" (VELMORA_PACKET_LOG=1)
  bool autoPlay = false;   // auto-play on from the start (VELMORA_AUTOPLAY=1)
  int autoPlayPauseMs = 700;  // auto-play's shortest pause before an answer
  std::string siteAddress = "www.velmora.example";
};

// A value in a server packet the client cannot take. Raised by handlers;
// the dispatcher turns it into the fault path (restore the lobby, end).
struct PacketFault {
  std::string what;
};

class TableClient {
 public:
  explicit TableClient(Ports ports, ClientConfig config = {});
  ~TableClient();
  TableClient(const TableClient&) = delete;
  TableClient& operator=(const TableClient&) = delete;

  void setPresentation(PresentationSeams& seams) { seams_ = &seams; }

  // ---- events from the front end -------------------------------------
  void load(std::string_view commandLine);
  void onWindowActivated();
  void onWindowRestored();
  void onWindowClosing();

  void onSocketConnected();
  void onSocketData(std::span<const std::uint8_t> bytes);
  void onSocketClosed();

  void onTimer(std::string_view name);
  void onLobbyMessage(std::uint32_t number);

  void onPointerMove(const ControlRef& control, double x, double y);
  void onLeftButtonDown(const ControlRef& control, double x, double y);
  // The left button released over a control (before its click, if any).
  void onLeftButtonUp(const ControlRef& control);
  void onLeftClick(const ControlRef& control);
  // A double-click on line `line` (from 0) of a list box.
  void onListDoubleClick(const ControlRef& list, int line);
  // A click on line `line` of a list box (the history's round numbers).
  void onListClick(const ControlRef& list, int line);
  void onRightClick(const ControlRef& control);
  // The player scrolled list `list` so that line `firstLine` is at its top.
  void onListScroll(const ControlRef& list, int firstLine);
  // A press of any other mouse button (the middle one, the side buttons).
  void onOtherButtonDown(const ControlRef& control);
  void onKey(const ControlRef& control, const KeyPress& key);
  void onTextChanged(const ControlRef& control, std::string_view text);

  // One server packet straight to the dispatcher, bypassing the rings and
  // the pump (tests, fuzzing, load tools). The pump's path is onSocketData.
  void onServerPacket(const wire::Packet& packet);

  // Pump ticks from now on that would move nothing but the pump's counters
  // (0: the next tick has work to do). A host with a clock of its own may
  // stand in for that many ticks with one call of skipIdlePumpTicks, which
  // leaves the client exactly as the ticks would have.
  std::uint64_t idlePumpTicks() const;
  void skipIdlePumpTicks(std::uint64_t ticks);

  void onAdvertisementLoaded(int pane);
  void onAdvertisementFailed(int pane);

  bool ended() const { return ended_; }
  const std::string& endReason() const { return endReason_; }

  // ---- state -------------------------------------------------------------
  Scene& scene() { return scene_; }
  const Scene& scene() const { return scene_; }
  ConnectionState& connection() { return connection_; }
  RoundState& round() { return round_; }
  SeatingState& seating() { return seating_; }
  const SeatingState& seating() const { return seating_; }
  PlayState& play() { return play_; }
  ChatState& chat() { return chat_; }
  SoundState& sound() { return sound_; }
  ResultsState& results() { return results_; }
  ViewState& view() { return view_; }
  AutoPlayState& autoPlay() { return autoPlay_; }
  CounterState& counter() { return counter_; }
  const ClientConfig& config() const { return config_; }
  Ports& ports() { return ports_; }
  PresentationSeams& presentation() { return *seams_; }

  // ---- services for the handlers ----------------------------------------
  // Called from inside an entry point only: when one of them ends the client
  // it abandons the rest of the event by unwinding to that entry point.
  // Queues a packet (chat packets get OutgoingChatText encoded first).
  void sendPacket(wire::Packet packet);
  // One complete server packet.
  void handleServerPacket(const wire::Packet& packet);
  // One tick of TimerBong.
  void pumpTick();
  void keepAliveTick();

  // Lobby link. Each ends the client where the lobby window is gone, as noted.
  void restoreLobby();   // ends without a lobby
  void minimizeLobby();  // ends without a lobby
  void postToLobby(std::uint32_t number);

  void closeTable();
  // CloseTable followed by ResetSeats and ResetTableDisplay: a table left at
  // the lobby's request.
  void clearClosedTable();
  void resetRound();
  void resetSeats();
  // The table's pictures and the display-side round state, the cards lying
  // on the table included.
  void resetTableDisplay();
  // Minimise the table, restore the lobby, and clear the table (the ending of
  // a departure, an idle time-out or a lost connection outside a round).
  void returnToLobbyAndClear();
  // Clears the seat at view v after its player left.
  void clearDepartedSeat(int view);
  // The departure dialog frmOtherExit with its message, then back to the lobby.
  void showDepartureDialog(std::string_view text);

  // Ends the process through the end port. Does not return to the caller:
  // the rest of the current event is abandoned.
  [[noreturn]] void endClient(std::string_view reason);
  // Ends with the fault path: restore the lobby (if any) and end.
  [[noreturn]] void faultEnd(std::string_view reason);

  void logPacket(std::string_view prefix, const wire::Packet& packet);

  // Waits. waitUntil runs other events until `done` holds or `bound` passes
  // (returns whether it held); if the client ended meanwhile it does not return.
  bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
  // Runs other events until the clock has advanced by more than `seconds`.
  void waitSeconds(double seconds);
  // Blocks the thread; nothing else runs.
  void pauseSeconds(double seconds);

  // The bodies of the entry points of the same names (run inside the guard).
  void loadTable(std::string_view commandLine);
  void receiveBytes(std::span<const std::uint8_t> bytes);
  void lobbyMessageHandler(std::uint32_t number);
  void reconnectTimer(std::string_view name);

  // TimerBong on or off; a tick leaves it as the tick's tasks set it.
  void setPumpEnabled(bool on);
  // Starts a direct connection (or the proxy negotiation) with the launch
  // parameters; the login goes out from the pump once connected.
  void startConnection();
  // The SOCKS5 negotiation of ConnectMode 5: connect to the proxy; the
  // requests follow its replies; success writes the login and starts the pump.
  void startProxy();
  void proxyConnected();
  void sendProxyRequest();
  void receiveProxyBytes(std::span<const std::uint8_t> bytes);
  void handleProxyReply();
  // Hands the login result's page addresses to the advertisement panes,
  // which stay hidden until their pages have loaded.
  void openAdvertisementPanes(std::string_view first, std::string_view second);
  // The Location label at the top of the table.
  void showTableCaption(std::string_view caption);
  // The start button's work when the ready countdown runs out.
  void pressStartForLocalPlayer();
  // Both start paths: clear the last round's table once, then ask the
  // server for the next round (command 16, sub-command 1).
  void clearTableOnce();
  void queueStartRequest();

  // The ready countdown's flag off and its counter 0.
  void stopReadyCountdown();
  [[noreturn]] void endSpectating();

  // The table's buttons, dialogs and keys.
  void routeClick(const ControlRef& control);
  void routeButtonDown(const ControlRef& control);
  void routeRightClick(const ControlRef& control);
  void routeOtherButtonDown(const ControlRef& control);
  void routeKey(const ControlRef& control, const KeyPress& key);
  // Clears the table and hands control back to the lobby (ends without one).
  void leaveTable();
  void pressStartButton();
  void toggleExitDialog();
  // F1: hide the table and the lobby; turn time-outs run out at once.
  void hideKey();

  // One reconnection attempt with the reconnect login.
  void reconnectOnce();

  // Begins reconnecting after the connection was lost during a round.
  void beginReconnection();
  // Writes LeaveTable straight to the socket, stops the pump, and waits a moment.
  void sendLeaveNow();

 private:
  template <typename F>
  void guarded(F&& body);
  void throwIfEnded() const;

  Ports ports_;
  ClientConfig config_;
  std::unique_ptr<PresentationSeams> defaultSeams_;
  PresentationSeams* seams_;

  Scene scene_;
  ConnectionState connection_;
  RoundState round_;
  SeatingState seating_;
  PlayState play_;
  ChatState chat_;
  SoundState sound_;
  ResultsState results_;
  ViewState view_;
  AutoPlayState autoPlay_;
  CounterState counter_;

  bool loaded_ = false;
  bool lobbyHookInstalled_ = false;  // the load has finished: lobby messages and input count
  bool inPumpTick_ = false;  // ticks never overlap, even through a wait
  bool ended_ = false;
  std::string endReason_;
};

}  // namespace velmora::client
