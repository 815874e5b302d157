/*
 * Installs the table's presentation by passing each client call to the free layout, hover and
 * advertisement functions, keeping the pictures, geometry and hover flags they share in view_.
 * fitWindowToScreen fills view_.geometry and buildPictureTables copies the client's pictures into
 * view_.pictures; layoutTable reads both, so it must run after them. Input arrives for any form,
 * but only MainForm's is handled.
 */
#include "client/view/table_presentation.h"

#include "client/app/table_client.h"
#include "client/view/ad_panes.h"
#include "client/view/hover.h"
#include "client/view/table_layout.h"
#include "client/view/window_layout.h"

namespace velmora::client {

void TablePresentation::fitWindowToScreen(TableClient& client) {
  view_.geometry = FitWindowToScreen(client.scene(), client.ports().window.screenSize());
  // Returns at once on a framed window, whose frame already carries these buttons.
  PlaceUnframedWindowButtons(client.scene(), view_.geometry);
  // Both axes take the one scale, e.g. 0.78125 on an 800 x 600 screen.
  client.view().layoutScale = view_.geometry.layoutScale;
  client.view().layoutScaleY = view_.geometry.layoutScale;
}

void TablePresentation::buildPictureTables(TableClient& client) {
  view_.pictures = client.view().pictures;
}

void TablePresentation::layoutTable(TableClient& client) {
  LayoutTable(client.scene(), view_.pictures, view_.geometry);
  LayoutDialogs(client.scene(), view_.pictures, view_.geometry);
  // A fresh layout starts with no button hovered and no button locked.
  view_.hover = {};
  client.seating().buttonLocks = {};
}

void TablePresentation::layoutTableAfterShow(TableClient&) {}

void TablePresentation::resetTableDisplay(TableClient& client) {
  ResetTableDisplay(client.scene(), client.round(), view_);
}

void TablePresentation::showChatButton(TableClient& client, bool highlighted) {
  PresentationSeams::showChatButton(client, highlighted);
  // The base seam runs first; the picture is set after it, using entry 3 when highlighted and 2
  // otherwise.
  client.scene().main("AnNiu", 1).pictureId = view_.pictures.buttonPictures[highlighted ? 3 : 2];
}

void TablePresentation::showStartButton(TableClient& client, bool pressed) {
  PresentationSeams::showStartButton(client, pressed);
  // Entry 5 when pressed, 4 otherwise.
  client.scene().main("AnNiu", 2).pictureId = view_.pictures.buttonPictures[pressed ? 5 : 4];
}

void TablePresentation::pointerMoved(TableClient& client, std::string_view form, std::string_view name,
                                     int index) {
  if (form != "MainForm") return;
  PointerMoved(client.scene(), view_, client.round(), name, index);
}

void TablePresentation::buttonPressed(TableClient& client, std::string_view form, std::string_view name, int index,
                                      bool down) {
  if (form != "MainForm") return;
  WindowButtonPressed(client.scene(), view_, name, index, down);
}

void TablePresentation::clearPhraseButtonHover(TableClient& client) {
  // The Word family covers the two phrase buttons, imgword1 and imgword2.
  RestoreFamily(client.scene(), view_, client.round(), ButtonFamily::Word);
}

void TablePresentation::advertisementLoaded(TableClient& client, int pane) {
  PageLoaded(client.scene(), view_, pane);
}

void TablePresentation::advertisementFailed(TableClient& client, int pane) {
  PageFailed(client.scene(), view_, pane);
}


}  // namespace velmora::client
