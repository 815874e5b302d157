// Scrolling a list box: the player's wheel and scroll bar, and the handlers
// that bring a list's first or last line into view.
#pragma once

#include <string_view>

#include "client/view/scene.h"

namespace velmora::client {

// Puts line `firstLine` of the list at its top (clamped to its lines). The
// history's round numbers and its three amount columns are one table to the
// player: scrolling any of them scrolls all four, so a row stays a round;
// the score sheet's three columns scroll together for the same reason.
void ScrollList(Scene& scene, std::string_view form, std::string_view name, int index, int firstLine);

// The list shows its first lines again (a new score sheet) or, for the
// lists that keep their newest lines in view, its last ones.
inline void ScrollToDefault(Control& list) { list.topLine = -1; }

}  // namespace velmora::client
