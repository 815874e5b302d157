/*
 * Records how each control of one form looked when last drawn, indexed by its position in the
 * scene's control list, and turns the difference from the current scene into a repaint region.
 * Each takeChanges call both compares and records, so a change is reported once. A new size or
 * background, construction or forget() makes the next call cover the whole form.
 */
#include "drawn_form.h"

namespace velmora::client::qt {
namespace {

// Text shadows and smooth picture edges reach a pixel or two beyond a
// control's own rectangle.
QRect Covered(const QRectF& bounds) { return bounds.toAlignedRect().adjusted(-2, -2, 2, 2); }

}  // namespace

bool DrawnForm::SameLook(const Drawn& d, const Control& c, const QRect& bounds) {
  return d.bounds == bounds && d.kind == c.kind && d.enabled == c.enabled && d.stretch == c.stretch &&
         d.pictureId == c.pictureId && d.fontSize == c.fontSize && d.colour == c.colour &&
         d.background == c.background && d.zOrder == c.zOrder && d.listIndex == c.listIndex && d.topLine == c.topLine &&
         d.caption == c.caption && d.lines == c.lines;
}

void DrawnForm::Remember(Drawn& d, const Control& c, const QRect& bounds) {
  d.visible = true;
  d.bounds = bounds;
  d.kind = c.kind;
  d.enabled = c.enabled;
  d.stretch = c.stretch;
  d.pictureId = c.pictureId;
  d.fontSize = c.fontSize;
  d.colour = c.colour;
  d.background = c.background;
  d.zOrder = c.zOrder;
  d.listIndex = c.listIndex;
  d.topLine = c.topLine;
  d.caption = c.caption;  // assignments reuse the strings' storage
  d.lines = c.lines;
}

QRegion DrawnForm::takeChanges(const Scene& scene, ScenePainter& painter) {
  QRegion changed;
  const Form* form = scene.findForm(form_);
  const QSize size = form ? QSize(static_cast<int>(form->width), static_cast<int>(form->height)) : QSize();
  const int background = form ? form->backgroundPictureId : 0;
  // A missing form gives an empty size and background 0. That differs from any drawn form, so it
  // also forces a whole repaint.
  if (size != size_ || background != backgroundPictureId_) {
    size_ = size;
    backgroundPictureId_ = background;
    whole_ = true;
  }

  const auto& controls = scene.controls();
  if (drawn_.size() < controls.size()) drawn_.resize(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    Drawn& d = drawn_[i];
    // This runs before the form test. Controls of other forms are never marked visible here, so
    // only this form's controls can add their old area.
    if (!c.visible) {
      if (d.visible) {
        changed += d.bounds;
        d.visible = false;
      }
      continue;
    }
    if (c.form != form_) continue;
    const QRect bounds = Covered(painter.boundsOf(scene, c));
    if (d.visible && SameLook(d, c, bounds)) continue;
    // Both the old and the new area are repainted, so a moved control leaves no trace at its
    // former place.
    if (d.visible) changed += d.bounds;
    changed += bounds;
    Remember(d, c, bounds);
  }
  if (whole_) {
    whole_ = false;
    // An invalid size, when no form was found, still yields a 1x1 region, so the caller sees a
    // change.
    return QRegion(QRect(QPoint(0, 0), size_.isValid() ? size_ : QSize(1, 1)));
  }
  return changed;
}

}  // namespace velmora::client::qt
