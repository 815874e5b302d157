/*
 * Scrolls a list control by setting its topLine, clamped to its lines. The history's round numbers
 * and its three grade columns move together, and so do the score sheet's three State columns, so
 * each row stays lined up.
 */
#include "client/view/list_scroll.h"

#include <algorithm>

namespace velmora::client {
namespace {

void scrollOne(Control& list, int firstLine) {
  // The size is capped so the cast to int cannot overflow. An empty list gives last = -1, and max
  // then makes it 0. With 5 lines, a firstLine of 9 becomes 4 and -3 becomes 0.
  const int last = static_cast<int>(std::min<std::size_t>(list.lines.size(), 1 << 30)) - 1;
  list.topLine = std::clamp(firstLine, 0, std::max(0, last));
}

}  // namespace

void ScrollList(Scene& scene, std::string_view form, std::string_view name, int index, int firstLine) {
  const Control* found = scene.find(form, name, index);
  // A missing control, or one that is not a list, is left untouched, and no control is created for
  // it.
  if (found == nullptr || found->kind != ControlKind::List) return;
  if (form == "Hero" && (name == "Num" || name == "Grade")) {
    scrollOne(scene.control("Hero", "Num"), firstLine);
    for (int v = 0; v < 3; ++v) scrollOne(scene.control("Hero", "Grade", v), firstLine);
    return;
  }
  // The score sheet's three columns are read across, line by line.
  if (form == "Score" && name == "State" && index >= 0 && index <= 2) {
    for (int v = 0; v < 3; ++v) scrollOne(scene.control("Score", "State", v), firstLine);
    return;
  }
  scrollOne(scene.control(form, name, index), firstLine);
}

}  // namespace velmora::client
