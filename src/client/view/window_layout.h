// Where the table window's own controls and its dialogs stand: the close and
// minimise buttons of a window without the painted frame, and the size, place,
// background and fixed controls of every dialog form. What the dialogs show
// is written by the behaviours that open them.
#pragma once

#include "client/view/picture_tables.h"
#include "client/view/scene.h"
#include "client/view/table_view.h"

namespace velmora::client {

// A window that fills the screen has no frame, yet it still needs a close
// and a minimise button: they sit at the top right of the table, over the
// top bar, and act as the frame's would.
void PlaceUnframedWindowButtons(Scene& scene, const TableGeometry& geometry);

// Sizes and places every dialog form and its fixed controls. Dialogs keep
// their size on small screens; they are placed on the table window as it
// stands in the scene (MainForm's left and top).
void LayoutDialogs(Scene& scene, const PictureTables& pictures, const TableGeometry& geometry);

// The dialog centred over the table window.
void CentreOverTable(Scene& scene, Form& dialog);

}  // namespace velmora::client
