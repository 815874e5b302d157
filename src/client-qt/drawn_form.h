// What a window last drew of its form, control by control, so that a scene
// that has not changed draws nothing and a changed control repaints only
// the area it covered and the area it covers now. The core's handlers keep
// no bookkeeping for this: the comparison is the front end's.
#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/view/scene.h"
#include "scene_painter.h"

namespace velmora::client::qt {

class DrawnForm {
 public:
  explicit DrawnForm(std::string form) : form_(std::move(form)) {}

  // Compares the form's controls with what was drawn last, remembers the
  // new state, and returns the window area to repaint (empty: nothing
  // changed). The first call after construction or forget() covers the
  // whole form.
  QRegion takeChanges(const Scene& scene, ScenePainter& painter);

  // The next takeChanges covers the whole form (a window shown again).
  void forget() { whole_ = true; }

  const std::string& form() const { return form_; }

 private:
  // The drawn state of one control, as far as it shows on screen.
  struct Drawn {
    bool visible = false;
    QRect bounds;
    ControlKind kind = ControlKind::Image;
    bool enabled = true;
    bool stretch = false;
    int pictureId = 0;
    double fontSize = 0;
    std::uint32_t colour = 0, background = 0;
    std::uint64_t zOrder = 0;
    int listIndex = -1;
    int topLine = -1;
    std::string caption;
    std::vector<std::string> lines;
  };
  static bool SameLook(const Drawn& drawn, const Control& now, const QRect& bounds);
  static void Remember(Drawn& drawn, const Control& now, const QRect& bounds);

  std::string form_;
  std::vector<Drawn> drawn_;  // by position in Scene::controls()
  int backgroundPictureId_ = 0;
  QSize size_;
  bool whole_ = true;
};

}  // namespace velmora::client::qt
