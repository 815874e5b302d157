/*
 * A widget that paints one scene form through the host's painter and turns Qt mouse, wheel, key
 * and tooltip events into core events delivered through the host. refresh() asks DrawnForm for the
 * changed area, and paintEvent fills that area black before painting it. Hits name the control and
 * index under the pointer, with coordinates local to the control. List scroll bars are handled
 * here: a press on a step or page part asks the core to scroll, and any other part starts a drag
 * that mouseMoveEvent follows until release.
 */
#include "form_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

namespace velmora::client::qt {
namespace {

// Letters A to Z count as characters even when the event carries no text. Any other unlisted key
// with text is a character too.
Key KeyOf(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F1: return Key::F1;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Enter;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Space: return Key::Space;
    default: break;
  }
  if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) return Key::Character;
  return event->text().isEmpty() ? Key::Other : Key::Character;
}

}  // namespace

FormView::FormView(SceneHost& host, std::string form, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), host_(host), drawn_(std::move(form)) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormView::refresh() {
  const QRegion changed = drawn_.takeChanges(host_.scene(), host_.painter());
  // Changes are taken even while hidden, so DrawnForm's record keeps up with the scene; only a
  // visible window schedules a repaint.
  if (!changed.isEmpty() && isVisible()) update(changed);
}

void FormView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  painter.fillRect(area, Qt::black);
  host_.painter().paint(painter, host_.scene(), formName(), &area);
}

FormView::Hit FormView::hitAt(QPointF point) {
  const Scene& scene = host_.scene();
  ScenePainter& painter = host_.painter();
  if (const Control* c = painter.controlAt(scene, formName(), point))
    return {formName(), c->name, c->index, point - painter.boundsOf(scene, *c).topLeft()};
  return {formName(), "", 0, point};
}

void FormView::beginMove() {
  // The platform's own window move is tried first. Where it is refused, mouseMoveEvent moves the
  // window itself, keeping the pointer's offset from the window corner.
  if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) return;
  followingPointer_ = true;
  grabOffset_ = QCursor::pos() - window()->pos();
}

void FormView::scrollTo(const Control& c, int first) {
  const std::string form = c.form, name = c.name;
  const int index = c.index;
  // Form, name and index are copied into the event, since delivery may wait while the core is
  // paused.
  host_.deliver([form, name, index, first](TableClient& client) { client.onListScroll({form, name, index}, first); });
}

bool FormView::pressScrollBar(QPointF point) {
  const Scene& scene = host_.scene();
  ScenePainter& painter = host_.painter();
  const Control* c = painter.controlAt(scene, formName(), point);
  if (c == nullptr || c->kind != ControlKind::List) return false;
  const QRectF bounds = painter.boundsOf(scene, *c);
  const ScrollPart part = painter.scrollPartAt(*c, bounds, point);
  if (part == ScrollPart::None) return false;
  const ListRows rows = painter.rowsOf(*c, bounds);
  switch (part) {
    // Downward steps are capped at rows.maxFirst. With first 8, fit 5 and maxFirst 10, a page down
    // asks for 10, not 13.
    case ScrollPart::LineUp: scrollTo(*c, rows.first - 1); break;
    case ScrollPart::LineDown: scrollTo(*c, std::min(rows.first + 1, rows.maxFirst)); break;
    case ScrollPart::PageUp: scrollTo(*c, rows.first - rows.fit); break;
    case ScrollPart::PageDown: scrollTo(*c, std::min(rows.first + rows.fit, rows.maxFirst)); break;
    // Any remaining part starts a drag. The start y and first line are kept so that mouseMoveEvent
    // can scale pointer travel to lines.
    default:
      dragList_ = c;
      dragStartY_ = point.y();
      dragStartFirst_ = rows.first;
      break;
  }
  return true;
}

void FormView::wheelEvent(QWheelEvent* event) {
  const Scene& scene = host_.scene();
  ScenePainter& painter = host_.painter();
  const Control* c = painter.controlAt(scene, formName(), event->position());
  if (c == nullptr || c->kind != ControlKind::List) return event->ignore();
  const ListRows rows = painter.rowsOf(*c, painter.boundsOf(scene, *c));
  // A list whose rows all fit has nothing to scroll, so the wheel event is passed on.
  if (rows.maxFirst == 0) return event->ignore();
  // Three lines a notch, as desktop lists scroll; finer wheels add up.
  wheelRest_ += event->angleDelta().y() / 120.0 * 3;
  // trunc keeps the fraction. Two 20-unit steps give 0.5 each, and the second brings the rest to
  // 1.0 and scrolls one line. A positive delta lowers the first line.
  const int lines = static_cast<int>(std::trunc(wheelRest_));
  wheelRest_ -= lines;
  if (lines != 0) scrollTo(*c, std::clamp(rows.first - lines, 0, rows.maxFirst));
  event->accept();
}

bool FormView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const Control* c = host_.painter().controlAt(host_.scene(), formName(), help->pos());
    if (c != nullptr && !c->toolTip.empty()) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(c->toolTip), this);
    } else {
      QToolTip::hideText();
      // With no tooltip text, any shown tip is hidden and the event is ignored, while true still
      // marks it handled here.
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void FormView::mouseMoveEvent(QMouseEvent* event) {
  if (dragList_ != nullptr) {
    const Scene& scene = host_.scene();
    ScenePainter& painter = host_.painter();
    const ListRows rows = painter.rowsOf(*dragList_, painter.boundsOf(scene, *dragList_));
    const double travel = rows.track.height() - rows.thumb.height();
    if (travel > 0 && rows.maxFirst > 0) {
      const int first = dragStartFirst_ + static_cast<int>(std::lround((event->position().y() - dragStartY_) / travel * rows.maxFirst));
      const int clamped = std::clamp(first, 0, rows.maxFirst);
      // Only a new first line is sent, so small moves within one line send nothing.
      if (clamped != rows.first) scrollTo(*dragList_, clamped);
    }
    return;
  }
  if (followingPointer_) {
    window()->move(event->globalPosition().toPoint() - grabOffset_);
    return;
  }
  Hit hit = hitAt(event->position());
  host_.deliver([hit](TableClient& c) { c.onPointerMove({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
}

FormView::KeyTarget FormView::keyTarget() const {
  const Scene& scene = host_.scene();
  // A remembered focus counts only while that control is still visible. Otherwise keys go to the
  // first visible list of this form in scene order, or to no control.
  if (!focus_.name.empty())
    if (const Control* c = scene.find(formName(), focus_.name, focus_.index); c != nullptr && c->visible) return focus_;
  for (const Control& c : scene.controls())
    if (c.visible && c.kind == ControlKind::List && c.form == formName()) return {c.name, c.index};
  return {};
}

void FormView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressScrollBar(event->position())) return;
  Hit hit = hitAt(event->position());
  if (const Control* c = host_.scene().find(hit.form, hit.name, hit.index); c != nullptr && c->kind == ControlKind::List)
    focus_ = {hit.name, hit.index};
  if (event->button() == Qt::LeftButton) {
    pressed_ = hit;
    pressActive_ = true;
    host_.deliver([hit](TableClient& c) { c.onLeftButtonDown({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
    if (hit.name.empty() && pressActive_) pressedOnBareForm();
  } else if (event->button() == Qt::RightButton) {
    host_.deliver([hit](TableClient& c) { c.onRightClick({hit.form, hit.name, hit.index}); });
  } else {
    host_.deliver([hit](TableClient& c) { c.onOtherButtonDown({hit.form, hit.name, hit.index}); });
  }
}

void FormView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  followingPointer_ = false;
  dragList_ = nullptr;
  // A left press taken by the scroll bar never set pressActive_, so its release sends no core
  // event.
  if (!pressActive_) return;
  pressActive_ = false;
  const Hit hit = hitAt(event->position());
  const Hit pressed = pressed_;
  // The release goes to the control that was pressed, wherever the pointer is now.
  host_.deliver([pressed](TableClient& c) { c.onLeftButtonUp({pressed.form, pressed.name, pressed.index}); });
  // A click is reported only when the press and the release hit the same control and index.
  if (hit.form != pressed.form || hit.name != pressed.name || hit.index != pressed.index) return;
  // The line is read before the click runs: the click may change the list.
  const int line = listLineAt(event->position());
  host_.deliver([hit](TableClient& c) { c.onLeftClick({hit.form, hit.name, hit.index}); });
  if (line >= 0) host_.deliver([hit, line](TableClient& c) { c.onListClick({hit.form, hit.name, hit.index}, line); });
}

int FormView::listLineAt(QPointF point) {
  const Scene& scene = host_.scene();
  ScenePainter& painter = host_.painter();
  const Control* c = painter.controlAt(scene, formName(), point);
  if (c == nullptr || c->kind != ControlKind::List) return -1;
  return painter.listLineAt(*c, painter.boundsOf(scene, *c), point);
}

// The second press of a double-click comes here instead of to
// mousePressEvent: it stays a press (and a click, with its line on a list)
// as well, and on a list it also names the line under the pointer as a
// double-click (quick replies).
void FormView::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
  const Hit hit = hitAt(event->position());
  // Off a list line nothing more is sent; the press above has already gone out.
  const int line = listLineAt(event->position());
  if (line < 0) return;
  host_.deliver([hit, line](TableClient& c) { c.onListDoubleClick({hit.form, hit.name, hit.index}, line); });
}

void FormView::keyPressEvent(QKeyEvent* event) {
  KeyPress key;
  key.key = KeyOf(event);
  const QString text = event->text();
  // With no text, the key code has bit 0x20 set, which turns Qt's uppercase letter codes into
  // lowercase. Otherwise the first code point of the text is used.
  if (key.key == Key::Character) key.character = text.isEmpty() ? char32_t(event->key() | 0x20) : text.toUcs4().value(0);
  key.alt = event->modifiers() & Qt::AltModifier;
  key.control = event->modifiers() & Qt::ControlModifier;
  key.shift = event->modifiers() & Qt::ShiftModifier;
  const std::string form = formName();
  // The target is chosen when the key arrives and copied into the event.
  const KeyTarget target = keyTarget();
  host_.deliver([form, target, key](TableClient& c) { c.onKey({form, target.name, target.index}, key); });
}

}  // namespace velmora::client::qt
