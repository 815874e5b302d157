// The highlighted state of the image buttons under the pointer, and what a
// pointer move over each part of the table does.
#pragma once

#include <optional>
#include <string_view>

#include "client/round/table_state.h"
#include "client/view/scene.h"
#include "client/view/table_view.h"

namespace velmora::client {

struct ButtonFaces {
  int normal = 0;
  int highlighted = 0;
};

// The family and index of a hoverable control, if it is one.
std::optional<std::pair<ButtonFamily, int>> HoverButtonOf(std::string_view name, int index);

// The normal and highlighted pictures of a button; btnCallOption(0) follows
// the call currently offered.
ButtonFaces FacesOf(ButtonFamily family, int index, const PictureTables& pictures, const RoundState& round);

// Shows the highlighted picture once; a button already highlighted is left
// alone, so moving within it loads nothing. A disabled button stays as it is.
void Highlight(Scene& scene, TableView& view, const RoundState& round, ButtonFamily family, int index);

// Every highlighted button gets its normal picture back.
void RestoreAll(Scene& scene, TableView& view, const RoundState& round);

// The same for one family (closing a table clears the phrase buttons').
void RestoreFamily(Scene& scene, TableView& view, const RoundState& round, ButtonFamily family);

// The left button pressed on (down) or released over a window button: the
// press shows its highlighted picture, the release its normal one, and the
// next move over it highlights it again.
void WindowButtonPressed(Scene& scene, TableView& view, std::string_view name, int index, bool down);

// The frame's close and minimise buttons show their normal pictures again,
// once per highlight.
void RestoreWindowButtons(Scene& scene, TableView& view);

// Hides the player information dialog if it is showing.
void HideInfoPanel(Scene& scene);

// A pointer move over the named control of the table window (an empty name
// is the bare window).
void PointerMoved(Scene& scene, TableView& view, const RoundState& round, std::string_view name, int index);

}  // namespace velmora::client
