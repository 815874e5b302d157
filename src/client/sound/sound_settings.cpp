/*
 * Builds the sound settings dialog on first use and applies every toggle click to the client's
 * SoundState and the scene at once. loadDialog runs a single time per client, guarded by
 * settingsLoaded, and the open and toggle paths call it before touching any control.
 * settingsToggle records each click in pendingToggle as a parity bit and then calls flip. Cancel
 * undoes the session by flipping again every toggle whose bit is set, while OK only clears the
 * bits. routeSettingsClick maps a clicked control to one of these entry points.
 */
#include "client/sound/sound_settings.h"

#include <array>
#include <string_view>

#include "client/app/table_client.h"
#include "client/sound/sound_player.h"
#include "client/view/picture_ids.h"

namespace velmora::client::sound {
namespace {

constexpr std::string_view kDialog = "VosSet";
// Label captions in toggle order: kLabels[i] is the caption of the row that holds toggle i.
constexpr std::array<std::string_view, 4> kLabels = {"背景音乐", "系统声音", "功能声音", "牌桌颜色"};
constexpr double kDialogWidth = 260;
constexpr double kDialogHeight = 200;
constexpr double kButtonWidth = 65;
constexpr double kButtonHeight = 30;

// DialogButtonPictures: 0 OK, 2 Cancel, 4 "off", 5 "on", 6 blue, 7 green.
constexpr int dialogButton(int i) { return pictures::kDialogButtons + i; }

// The four toggles are elements 0..3 of Command2, indexed the same way as flagOf.
Control& toggle(TableClient& client, int i) { return client.scene().control(kDialog, "Command2", i); }

// Any index outside 0..2 falls through to tableColourFlag, so callers keep i within 0..3.
bool& flagOf(SoundState& sound, int i) {
  switch (i) {
    case 0: return sound.musicOn;
    case 1: return sound.effectsOn;
    case 2: return sound.voiceOn;
    default: return sound.tableColourFlag;
  }
}

// A toggle's picture names what a click does: "off" while its sound is on.
void showToggle(TableClient& client, int i) {
  SoundState& sound = client.sound();
  // The three sound toggles take their picture from their flag. The colour toggle shows picture 7
  // while tableColourFlag is set and picture 6 otherwise.
  if (i < 3) {
    toggle(client, i).pictureId = dialogButton(flagOf(sound, i) ? 4 : 5);
  } else {
    toggle(client, i).pictureId = dialogButton(sound.tableColourFlag ? 7 : 6);
  }
}

void place(Control& c, ControlKind kind, double left, double top, double width, double height) {
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.visible = true;
}

void loadDialog(TableClient& client) {
  SoundState& sound = client.sound();
  // The build happens once; later openings keep the existing layout and pictures.
  if (sound.settingsLoaded) return;
  sound.settingsLoaded = true;
  sound.pendingToggle = {};
  Form& dialog = client.scene().form(kDialog);
  dialog.caption = "音效设置";
  dialog.width = kDialogWidth;
  dialog.height = kDialogHeight;
  dialog.backgroundPictureId = pictures::kSoundDialog;
  for (int i = 0; i < 4; ++i) {
    Control& label = client.scene().control(kDialog, "Image1", i);
    // Rows start at top 30 and step by 32. Row 3 sits at 30 + 96 = 126 and ends at 156, which
    // leaves 160 free for OK and Cancel.
    place(label, ControlKind::Label, 40, 30 + 32.0 * i, 80, kButtonHeight);
    label.caption = kLabels[static_cast<std::size_t>(i)];
    place(toggle(client, i), ControlKind::Button, 140, 30 + 32.0 * i, kButtonWidth, kButtonHeight);
    // The colour toggle is skipped here because its first picture comes from the seating, not from
    // tableColourFlag. After the first flip, showToggle sets it from the flag.
    if (i < 3) showToggle(client, i);
  }
  // The colour toggle offers green to players of a voice set other than "00".
  toggle(client, 3).pictureId = dialogButton(client.seating().info[0].voiceSet1 != "00" ? 7 : 6);
  Control& ok = client.scene().control(kDialog, "Command1", 0);
  place(ok, ControlKind::Button, 45, 160, kButtonWidth, kButtonHeight);
  ok.pictureId = dialogButton(0);
  Control& cancel = client.scene().control(kDialog, "Command1", 1);
  place(cancel, ControlKind::Button, 150, 160, kButtonWidth, kButtonHeight);
  cancel.pictureId = dialogButton(2);
}

// One switch, exactly as a click makes it (Cancel switches back the same way).
void flip(TableClient& client, int i) {
  SoundState& sound = client.sound();
  switch (i) {
    case 0:
      // Music off stops playback. Music on restarts the background track, looping, at kFullVolume,
      // so the flag and the playing sound stay in step.
      if (sound.musicOn) {
        sound.musicOn = false;
        stopSound(client);
      } else {
        sound.musicOn = true;
        playSound(client, kSoundFiles[kBackgroundMusic], true);
        setSoundVolume(client, kFullVolume);
      }
      break;
    case 1:
    case 2:
      // For effects and voices, only the flag changes here.
      flagOf(sound, i) = !flagOf(sound, i);
      break;
    case 3: {
      sound.tableColourFlag = !sound.tableColourFlag;
      // The table picture is copied from the main-form control pic4 when the flag is set, or pic3
      // when it is clear. If that control has no picture (0), a built-in felt picture is used
      // instead.
      Control& table = client.scene().main("Pic1");
      const Control& source = client.scene().main(sound.tableColourFlag ? "pic4" : "pic3");
      table.pictureId = source.pictureId != 0
                            ? source.pictureId
                            : (sound.tableColourFlag ? pictures::kTableFeltBlue : pictures::kTableFelt);
      table.stretch = true;
      break;
    }
    default:
      // An unknown index returns before showToggle, so nothing is touched.
      return;
  }
  showToggle(client, i);
}

}  // namespace

void toggleSettingsDialog(TableClient& client) {
  loadDialog(client);
  Form& dialog = client.scene().form(kDialog);
  if (dialog.visible) {
    dialog.visible = false;
    return;
  }
  const Form& main = client.scene().form("MainForm");
  const double s = client.view().layoutScale;
  // The dialog sits 20·s from the right edge and 130·s from the bottom of the main form. Example:
  // main form at 0,0 sized 800×600 with s = 1 gives left 800 − 260 − 20 = 520 and top 600 − 200 −
  // 130 = 270. The dialog's own size is not scaled.
  dialog.left = main.left + main.width - dialog.width - 20 * s;
  dialog.top = main.top + main.height - dialog.height - 130 * s;
  dialog.visible = true;
}

void settingsToggle(TableClient& client, int index) {
  // Out-of-range indexes are rejected before the dialog is loaded or anything flips.
  if (index < 0 || index > 3) return;
  loadDialog(client);
  // The colour toggle works on the full-size table only.
  if (index == 3 && client.view().layoutScale != 1.0) return;
  SoundState& sound = client.sound();
  // pendingToggle is a parity bit: two clicks on the same toggle leave it false, so Cancel flips
  // only toggles clicked an odd number of times.
  sound.pendingToggle[static_cast<std::size_t>(index)] = !sound.pendingToggle[static_cast<std::size_t>(index)];
  flip(client, index);
}

void settingsOk(TableClient& client) {
  client.scene().form(kDialog).visible = false;
  // OK keeps the current switches; clearing the bits means a later Cancel undoes only clicks made
  // after this.
  client.sound().pendingToggle = {};
}

void settingsCancel(TableClient& client) {
  client.scene().form(kDialog).visible = false;
  SoundState& sound = client.sound();
  for (int i = 0; i < 4; ++i)
    if (sound.pendingToggle[static_cast<std::size_t>(i)]) flip(client, i);
  sound.pendingToggle = {};
}

// Returns false for controls that are not part of the dialog, so the caller can route them
// elsewhere.
bool routeSettingsClick(TableClient& client, const ControlRef& c) {
  if (c.form == "MainForm" && c.name == "AnNiu" && c.index == 3) {
    toggleSettingsDialog(client);
  } else if (c.form == kDialog && c.name == "Command2") {
    settingsToggle(client, c.index);
  } else if (c.form == kDialog && c.name == "Command1" && c.index == 0) {
    settingsOk(client);
  } else if (c.form == kDialog && c.name == "Command1" && c.index == 1) {
    settingsCancel(client);
  } else {
    return false;
  }
  return true;
}

}  // namespace velmora::client::sound
