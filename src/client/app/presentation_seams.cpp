// The default presentation: only what the connection and round logic need
// of the scene. The table layout, picture and sound work replace these by
// installing their own PresentationSeams.
#include "client/app/presentation_seams.h"

#include <string>

#include "client/app/table_client.h"
#include "client/sound/sound_player.h"
#include "client/view/table_layout.h"

namespace velmora::client {
namespace {

// Scales a position and size given in full-size layout units: at scale 0.78125, a left of 312
// becomes 243.75.
void place(Control& c, double scale, double left, double top, double width, double height) {
  c.left = left * scale;
  c.top = top * scale;
  c.width = width * scale;
  c.height = height * scale;
}

}  // namespace

// The window and Pic1 as the table layout fits them, without its pictures.
void PresentationSeams::fitWindowToScreen(TableClient& client) {
  const TableGeometry g = TableGeometryFor(client.ports().window.screenSize());
  Scene& scene = client.scene();
  Form& main = scene.form("MainForm");
  // The window always goes to the screen's top left. Both layout scales take the single factor
  // that the geometry gives.
  main.left = 0;
  main.top = 0;
  main.width = g.windowWidth;
  main.height = g.windowHeight;
  Control& pic1 = scene.main("Pic1");
  pic1.visible = true;
  pic1.left = g.tableLeft;
  pic1.top = g.tableTop;
  pic1.width = g.tableWidth;
  pic1.height = g.tableHeight;
  client.view().layoutScale = g.layoutScale;
  client.view().layoutScaleY = g.layoutScale;
  for (int i = 0; i < 2; ++i) {
    Control& list = scene.main("Sysmsg", i);
    list.kind = ControlKind::List;
    // Below full scale both system message lists drop to an 8-point font; at full scale their font
    // is left unchanged.
    if (g.layoutScale < 1) list.fontSize = 8;
  }
}

void PresentationSeams::buildSoundTable(TableClient& client) { sound::startSound(client); }

void PresentationSeams::buildPictureTables(TableClient&) {}

void PresentationSeams::layoutTable(TableClient& client) {
  Scene& scene = client.scene();
  const double s = client.view().layoutScale;
  Control& sys0 = scene.main("Sysmsg", 0);
  // The two message lines stack 18 units apart (696, then 714), and the chat box follows at 732,
  // directly under the second.
  place(sys0, s, 312, 696, 281, 18);
  Control& sys1 = scene.main("Sysmsg", 1);
  place(sys1, s, 312, 714, 281, 18);
  for (Control* list : {&sys0, &sys1}) {
    list->kind = ControlKind::List;
    list->visible = true;
  }
  Control& location = scene.main("Location");
  location.kind = ControlKind::Label;
  place(location, s, 760, 668, 240, 20);
  Control& chat = scene.main("Chat");
  chat.kind = ControlKind::TextBox;
  place(chat, s, 312, 732, 250, 33);
  chat.visible = true;
  // Every button lock of the seating state goes back to its default.
  client.seating().buttonLocks = {};
}

void PresentationSeams::layoutTableAfterShow(TableClient&) {}

void PresentationSeams::resetTableDisplay(TableClient& client) {
  ResetTableDisplay(client.scene(), client.round(), client.view().layoutScale);
}

void PresentationSeams::showChatButton(TableClient& client, bool highlighted) {
  // This only records the state; drawing the picture is left to an installed presentation.
  client.chat().buttonHighlighted = highlighted;
}

void PresentationSeams::showStartButton(TableClient& client, bool pressed) {
  client.seating().startButtonPressed = pressed;
}

}  // namespace velmora::client
