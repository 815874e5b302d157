// The table's own buttons, dialogs and keys that hand control between the
// table and the lobby: the start button, the exit dialog, the departure
// dialog's answers, the window buttons and the hide key.
#include "client/app/table_client.h"
#include "client/autoplay/autoplay.h"
#include "client/chat/chat.h"
#include "client/counter/card_counter.h"
#include "client/connection/dialog_buttons.h"
#include "client/sound/sound_settings.h"
#include "client/platform/lobby_port.h"
#include "client/play/hand.h"
#include "client/play/own_play.h"
#include "client/play/reading_chooser.h"
#include "client/results/round_record.h"
#include "client/round/round_handlers.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr std::string_view kMain = "MainForm";
constexpr std::string_view kExit = "frmExit";
constexpr std::string_view kDeparture = "frmOtherExit";
constexpr std::string_view kInfoPath = "/gameinfo/qtrnx/index.php";

// Matches form, name and index together; a call without an index matches only the control with
// index 0.
bool is(const ControlRef& c, std::string_view form, std::string_view name, int index = 0) {
  return c.form == form && c.name == name && c.index == index;
}

// The round's answer buttons: each family reaches its handler with the
// button's index, and only while the button is shown and enabled.
struct RoundButton {
  std::string_view name;
  int count;
  void (*press)(TableClient&, int index);
};
// A click on one of these names with an index outside 0 to count-1 is still claimed by
// pressRoundButton, but nothing is pressed. For example, "Operation" with index 6 does nothing.
constexpr RoundButton kRoundButtons[] = {
    {"btnCallLandlord", 2, PressCallLandlord},
    {"btnJiaofen", 4, PressBid},
    {"btnCallOption", 2, PressCallOption},
    {"Operation", 6, PressOperation},
};

// These adapters give the playing-phase handlers the common (TableClient&, int) shape that the
// tables need; the last three ignore the index.
void chooseReading(TableClient& client, int index) { ChooseReading(client, index); }
void turnChooserPage(TableClient& client, int) { TurnChooserPage(client); }
void cancelChooser(TableClient& client, int) { CancelChooser(client); }
void hideNotice(TableClient& client, int) { HideIllegalPlayNotice(client); }

// The dialogs of the playing phase: the reading chooser and the notice.
struct DialogButton {
  std::string_view form;
  std::string_view name;
  void (*press)(TableClient&, int index);
};
// Matched on form and name only, so every index of these controls is claimed; the control itself
// is looked up with the click's own index.
constexpr DialogButton kPlayDialogButtons[] = {
    {"frmSelect", "lbSelect", chooseReading},
    {"frmSelect", "lbNext", turnChooserPage},
    {"frmSelect", "lbCancel", cancelChooser},
    {"ChuPai", "Label1", hideNotice},
};

// Returns true whenever the click belongs to one of the families, even when the control is hidden
// or disabled. routeClick then stops, so that click reaches no later handler. The dialog buttons
// are checked first because they live on other forms than the main one.
bool pressRoundButton(TableClient& client, const ControlRef& c) {
  for (const DialogButton& button : kPlayDialogButtons) {
    if (c.form != button.form || c.name != button.name) continue;
    const Control& control = client.scene().control(c.form, c.name, c.index);
    if (control.visible && control.enabled) button.press(client, c.index);
    return true;
  }
  if (c.form != kMain) return false;
  for (const RoundButton& button : kRoundButtons) {
    if (c.name != button.name) continue;
    if (c.index < 0 || c.index >= button.count) return true;
    const Control& control = client.scene().main(c.name, c.index);
    if (control.visible && control.enabled) button.press(client, c.index);
    return true;
  }
  return false;
}

// Centres the dialog by integer division. For example, a main form at left 100 and width 800 with
// a dialog of width 300 gives 100 + (800 - 300) / 2 = 350.
void centreIn(Form& dialog, const Form& main) {
  dialog.left = main.left + (main.width - dialog.width) / 2;
  dialog.top = main.top + (main.height - dialog.height) / 2;
}

}  // namespace

void TableClient::leaveTable() {
  // Cleared so that the next start at a table resets the display and the round again through
  // clearTableOnce.
  seating_.tableCleared = false;
  closeTable();
  resetSeats();
  resetTableDisplay();
  if (!ports_.lobby.lobbyExists()) endClient("left the table without a lobby window");
  ports_.window.minimise();
  scene_.form(kMain).minimised = true;
  restoreLobby();
}

// After the departure dialog was cancelled, this button leaves the table instead of starting a
// round.
void TableClient::pressStartButton() {
  if (connection_.stayedAfterDeparture) {
    leaveTable();
    return;
  }
  // buttonLocks is indexed like the AnNiu buttons, and index 2 is the start button. Once locked,
  // further presses are ignored; pressStartForLocalPlayer sets the same lock.
  if (seating_.buttonLocks[2]) return;
  seams_->showStartButton(*this, true);
  Control& ready = scene_.main("OK", 0);
  ready.visible = true;
  scene_.bringToFront(ready);
  // The ready countdown stops with its images, so it cannot also press start for the player.
  stopReadyCountdown();
  scene_.main("Time_Img").visible = false;
  scene_.main("Number").visible = false;
  seating_.buttonLocks[2] = true;
  clearTableOnce();
  queueStartRequest();
}

// A second call only hides the dialog and leaves its texts as they are.
void TableClient::toggleExitDialog() {
  Form& dialog = scene_.form(kExit);
  if (dialog.visible) {
    dialog.visible = false;
    return;
  }
  dialog.caption = "退出";
  scene_.control(kExit, "Label1").caption = "您真的要退出吗？";
  Control& warning = scene_.control(kExit, "Label2");
  warning.caption = "游戏正在进行，逃跑会扣分！";
  // The warning is shown only during a round and only when the client is not in spectator mode.
  warning.visible = round_.roundInProgress && !connection_.launch.spectatorMode;
  scene_.control(kExit, "Label1").visible = true;
  centreIn(dialog, scene_.form(kMain));
  dialog.visible = true;
}

void TableClient::hideKey() {
  connection_.hiddenMode = true;
  connection_.hiddenNoCounting = true;
  round_.defaultClockSeconds = 0;
  for (std::string_view form : {"Information", "Talk", "VosSet", "frmExit", "Hero", "Score"})
    scene_.form(form).visible = false;
  ports_.window.minimise();
  scene_.form(kMain).minimised = true;
  minimizeLobby();
}

// Every click is first noted for the player. The handlers are then tried in order (round buttons,
// chat, sound settings, dialog buttons, then the table's own buttons), and the first that claims
// the click ends the routing.
void TableClient::routeClick(const ControlRef& c) {
  NotePlayerClick(*this, c);
  if (pressRoundButton(*this, c)) return;
  if (chat::routeClick(*this, c) || sound::routeSettingsClick(*this, c)) return;
  if (PressDialogButton(*this, c)) return;
  if (is(c, kMain, "AnNiu", 2)) {
    pressStartButton();
  } else if (is(c, kMain, "btnAutoPlay")) {
    ToggleAutoPlay(*this);
  } else if (is(c, kMain, "btnCounter")) {
    ToggleCounterPanel(*this);
  } else if (is(c, kMain, "AnNiu", 8) || is(c, kMain, "ImgClose", 0)) {
    toggleExitDialog();
  } else if (is(c, kMain, "AnNiu", 4)) {
    ports_.window.minimise();
    scene_.form(kMain).minimised = true;
    for (std::string_view form : {"Hero", "Score", "Talk", "VosSet"}) scene_.form(form).visible = false;
  } else if (is(c, kMain, "AnNiu", 5) || is(c, kMain, "AnNiu", 6)) {
    // Locks 5 and 6 block the score and hero buttons just as lock 2 blocks start.
    if (seating_.buttonLocks[c.index]) return;
    LabelResultDialogs(*this);
    Form& dialog = scene_.form(c.index == 5 ? "Score" : "Hero");
    dialog.visible = !dialog.visible;
  } else if (is(c, "Score", "Image1") || is(c, "Hero", "Image1")) {
    scene_.form(c.form).visible = false;
  } else if (is(c, kMain, "AnNiu", 7)) {
    ports_.window.openWebAddress(config_.siteAddress + std::string(kInfoPath));
  } else if (is(c, kMain, "ImgMin", 0)) {
    ports_.window.minimise();
    scene_.form(kMain).minimised = true;
  } else if (is(c, kExit, "pbCancel")) {
    scene_.form(kExit).visible = false;
  } else if (is(c, kExit, "pbCloseMe")) {
    // The watch is switched off before the leave is sent. Otherwise, once the connection closes,
    // its run would start a return to the lobby or a reconnection.
    if (ports_.socket.isConnected()) {
      connection_.pump.setFlag(PumpTask::ConnectionWatch, false);
      connection_.pump.count(PumpTask::ConnectionWatch) = 0;
      sendLeaveNow();
    }
    leaveTable();
    scene_.form(kExit).visible = false;
  } else if (is(c, kDeparture, "imgOK")) {
    // During a round, accepting only closes the dialog and the table stays open.
    if (!round_.roundInProgress) {
      if (!ports_.lobby.lobbyExists()) endClient("left the table without a lobby window");
      ports_.window.minimise();
      scene_.form(kMain).minimised = true;
      restoreLobby();
    }
    scene_.form(kDeparture).visible = false;
  } else if (is(c, kDeparture, "imgCancel")) {
    // Remembered for pressStartButton, which then leaves the table.
    connection_.stayedAfterDeparture = true;
    scene_.form(kDeparture).visible = false;
  }
}

namespace {

// Any press on the table surface first closes the chat's dialogs and, once
// the press has done its work, the two result dialogs.
void hideChatDialogs(Scene& scene) {
  for (std::string_view form : {"huifu", "Talk"}) scene.form(form).visible = false;
}
void hideResultDialogs(Scene& scene) {
  scene.form("Score").visible = false;
  scene.form("Hero").visible = false;
}

}  // namespace

// Chat dialogs close before the press is noted and the result dialogs close after the play. The
// missed-turn count is reset only for presses on the table surface.
void TableClient::routeRightClick(const ControlRef& c) {
  if (c.form != kMain) return;
  const bool onTable = is(c, kMain, "Pic1");
  if (onTable) hideChatDialogs(scene_);
  NotePlayerRightClick(*this, c);
  if (onTable) play_.missedTurns = 0;
  if (c.name == "cardImage0" || c.name == "Pic1" || c.name == "Pic2") RightClickPlay(*this);
  if (onTable) hideResultDialogs(scene_);
}

void TableClient::routeOtherButtonDown(const ControlRef& c) {
  if (!is(c, kMain, "Pic1")) return;
  hideChatDialogs(scene_);
  hideResultDialogs(scene_);
}

void TableClient::routeButtonDown(const ControlRef& c) {
  // Card presses only toggle the selection and return early, so they never hide dialogs or start a
  // window move.
  if (c.form == kMain && c.name == "cardImage0") {
    NotePlayerClick(*this, c);
    ToggleSelection(*this, c.index);
    return;
  }
  if (is(c, kMain, "Pic1")) {
    hideChatDialogs(scene_);
    hideResultDialogs(scene_);
  }
  if (is(c, kMain, "LbMove")) {
    // The floating forms are hidden before the move starts.
    for (std::string_view form : {"Talk", "huifu", "VosSet"}) scene_.form(form).visible = false;
    ports_.window.startWindowMove();
  }
}

// The chat sees every key first. F1 works from several focus controls, but Escape and Alt+C work
// only from the table surface.
void TableClient::routeKey(const ControlRef& c, const KeyPress& key) {
  if (chat::routeKey(*this, c, key)) return;
  if (c.form != kMain) return;
  const bool onTable = c.name == "Pic1";
  const bool hideKeyFocus = onTable || c.name == "Chat" || c.name == "Pic2" || c.name == "pic3" || c.name == "pic4";
  if (key.key == Key::F1 && hideKeyFocus) {
    hideKey();
  } else if (key.key == Key::Escape && onTable) {
    toggleExitDialog();
  } else if (key.key == Key::Character && onTable && key.alt && (key.character == U'c' || key.character == U'C')) {
    chat::showHistoryCentred(*this);
  } else if (key.key == Key::Character && c.name != "Chat" && !key.alt && !key.control) {
    // T (托管) hands the turns to auto-play or takes them back; J (记牌) the counter.
    if (key.character == U't' || key.character == U'T') ToggleAutoPlay(*this);
    // The letter shortcuts are skipped while Chat has focus or Alt or Control is held, so typed
    // text is never taken as a command. The two checks are independent of each other.
    if (key.character == U'j' || key.character == U'J') ToggleCounterPanel(*this);
  }
}

}  // namespace velmora::client
