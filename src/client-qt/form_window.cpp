/*
 * Keeps one dialog window in step with its scene form after each core event. Stacking, geometry
 * and shape are each reapplied only when their inputs change, remembered in topmost_, applied_,
 * shapePicture_ and shapeSize_. The window is then shown, hidden and repainted, so repeated syncs
 * cost little and a dialog the player dragged stays put.
 */
#include "form_window.h"

#include <QBitmap>

namespace velmora::client::qt {

FormWindow::FormWindow(SceneHost& host, std::string form, QWidget& table)
    : FormView(host, std::move(form)), table_(table) {
  setFocusPolicy(Qt::StrongFocus);
}

// Reparenting a widget hides it, so visibility is read first and restored afterwards. applied_ is
// cleared so that sync's placement step, which runs next, moves and sizes the new window again.
void FormWindow::applyStacking(bool topmost) {
  const bool wasVisible = isVisible();
  // Without a parent the window is not minimised with the table.
  const Qt::WindowFlags flags = Qt::FramelessWindowHint |
                                (topmost ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Tool);
  setParent(topmost ? nullptr : &table_, flags);
  topmost_ = topmost;
  stackingApplied_ = true;
  applied_ = {};
  if (wasVisible) show();
}

void FormWindow::sync(const Form& form, QPoint tableOffset) {
  if (!stackingApplied_ || form.topmost != topmost_) applyStacking(form.topmost);
  if (form.caption != caption_) {
    caption_ = form.caption;
    setWindowTitle(QString::fromStdString(caption_));
  }
  const QRect wanted(static_cast<int>(form.left) + tableOffset.x(), static_cast<int>(form.top) + tableOffset.y(),
                     static_cast<int>(form.width), static_cast<int>(form.height));
  // Applied when the scene moves the form; in between the player may have
  // moved the dialog.
  if (wanted != applied_ && !wanted.isEmpty()) {
    setFixedSize(wanted.size());
    move(wanted.topLeft());
    applied_ = wanted;
  }
  applyShape(form);
  // A form with no area counts as hidden even when its visible flag is set, e.g. a form 0 wide.
  const bool show = form.visible && !wanted.isEmpty();
  if (show && !isVisible()) {
    redrawAll();
    QWidget::show();
    raise();
  } else if (!show && isVisible()) {
    hide();
  }
  refresh();
}

void FormWindow::applyShape(const Form& form) {
  const QSize size(static_cast<int>(form.width), static_cast<int>(form.height));
  // The same picture at the same size means the mask already set still fits.
  if (form.backgroundPictureId == shapePicture_ && size == shapeSize_) return;
  shapePicture_ = form.backgroundPictureId;
  shapeSize_ = size;
  const QImage* picture = host_.painter().background(form);
  // No picture, or an opaque one, leaves the whole rectangle showing.
  if (picture == nullptr || !picture->hasAlphaChannel()) {
    clearMask();
    return;
  }
  setMask(QBitmap::fromImage(picture->createAlphaMask()));
}

}  // namespace velmora::client::qt
