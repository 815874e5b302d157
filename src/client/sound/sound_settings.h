// The sound settings dialog VosSet: background music, effects and voices on
// and off, and the table colour. Every toggle works at once; OK keeps the
// switches of this opening, Cancel switches each one back. Nothing is stored:
// every start begins with all sound on and the first table colour.
#pragma once

namespace velmora::client {
class TableClient;
struct ControlRef;
}  // namespace velmora::client

namespace velmora::client::sound {

// AnNiu(3): shows the dialog above the table's lower right corner, or hides it.
void toggleSettingsDialog(TableClient& client);
// Command2(i), i = 0 music, 1 effects, 2 voices, 3 table colour.
void settingsToggle(TableClient& client, int index);
void settingsOk(TableClient& client);      // Command1(0)
void settingsCancel(TableClient& client);  // Command1(1)

// The dialog's controls and AnNiu(3): true when `control` was one of them.
bool routeSettingsClick(TableClient& client, const ControlRef& control);

}  // namespace velmora::client::sound
