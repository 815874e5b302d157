// Fitting the window to the screen, the skinned window frame, placing every
// element of the table, and clearing the table between rounds.
#pragma once

#include "client/round/table_state.h"
#include "client/view/scene.h"
#include "client/view/table_view.h"

namespace velmora::client {

inline constexpr double kSmallLayoutScale = 0.78125;  // 800 / 1024

// 1.0 when the screen reaches 1024 x 768 in both directions.
constexpr double LayoutScaleFor(ScreenSize screen) {
  return (screen.width < 1024 || screen.height < 768) ? kSmallLayoutScale : 1.0;
}

// Where the window and Pic1 stand on this screen, and the LayoutScale.
TableGeometry TableGeometryFor(ScreenSize screen);

// Sizes the window and Pic1 for the screen, sets the table background, the
// bars and the system message fonts; runs WindowFrameLayout when framed.
TableGeometry FitWindowToScreen(Scene& scene, ScreenSize screen);

// The frame around Pic1: eight skin pieces, the icon, the close and minimise
// buttons, the drag label and the caption label.
void WindowFrameLayout(Scene& scene, const TableGeometry& geometry);

// Places every element of the table and gives the buttons their normal pictures.
void LayoutTable(Scene& scene, const PictureTables& pictures, const TableGeometry& geometry);

// Clears the table's pictures and the display-side round state.
void ResetTableDisplay(Scene& scene, RoundState& round, TableView& view);
// The same without the presentation's own state (the hand spacing): what
// the client core does when no presentation is installed.
void ResetTableDisplay(Scene& scene, RoundState& round, double layoutScale);

}  // namespace velmora::client
