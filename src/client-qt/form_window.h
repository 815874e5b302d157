// A dialog form of the scene (frmExit, frmOtherExit, Score, Hero, Talk, ...)
// as its own top-level window. It stands where its form says, measured from
// where the table window really is, shows and hides with the form, and:
//   - a topmost form is a window of its own that stays above every other
//     window, so it is seen even while the table window is minimised;
//   - any other form belongs to the table window: it floats above it and is
//     minimised with it.
// Pressing on the bare dialog moves it. Where its background picture is
// transparent (rounded corners) the window is cut away.
#pragma once

#include <QRect>

#include "form_view.h"

namespace velmora::client::qt {

class FormWindow final : public FormView {
 public:
  FormWindow(SceneHost& host, std::string form, QWidget& table);

  // Applies the form: place (shifted by `tableOffset`, how far the table
  // window stands from its place in the scene), size, caption, topmost and
  // visibility; then repaints what changed.
  void sync(const Form& form, QPoint tableOffset);

 private:
  void applyStacking(bool topmost);
  // The window takes the shape of its background picture: the rounded
  // corners of a dialog's paper show the desktop, not black.
  void applyShape(const Form& form);

  QWidget& table_;
  bool topmost_ = false;
  bool stackingApplied_ = false;
  QRect applied_;
  std::string caption_;
  int shapePicture_ = -1;
  QSize shapeSize_;
};

}  // namespace velmora::client::qt
