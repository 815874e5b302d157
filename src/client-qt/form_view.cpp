#include "form_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace velmora::client::qt {
namespace {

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
  if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) return;
  followingPointer_ = true;
  grabOffset_ = QCursor::pos() - window()->pos();
}

void FormView::mouseMoveEvent(QMouseEvent* event) {
  if (followingPointer_) {
    window()->move(event->globalPosition().toPoint() - grabOffset_);
    return;
  }
  Hit hit = hitAt(event->position());
  host_.deliver([hit](TableClient& c) { c.onPointerMove({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
}

void FormView::mousePressEvent(QMouseEvent* event) {
  Hit hit = hitAt(event->position());
  if (event->button() == Qt::LeftButton) {
    pressed_ = hit;
    pressActive_ = true;
    host_.deliver([hit](TableClient& c) { c.onLeftButtonDown({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
    if (hit.name.empty() && pressActive_) pressedOnBareForm();
  } else if (event->button() == Qt::RightButton) {
    host_.deliver([hit](TableClient& c) { c.onRightClick({hit.form, hit.name, hit.index}); });
  }
}

void FormView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  followingPointer_ = false;
  if (!pressActive_) return;
  pressActive_ = false;
  const Hit hit = hitAt(event->position());
  const Hit pressed = pressed_;
  // The release goes to the control that was pressed, wherever the pointer is now.
  host_.deliver([pressed](TableClient& c) { c.onLeftButtonUp({pressed.form, pressed.name, pressed.index}); });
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
  const int line = listLineAt(event->position());
  if (line < 0) return;
  host_.deliver([hit, line](TableClient& c) { c.onListDoubleClick({hit.form, hit.name, hit.index}, line); });
}

void FormView::keyPressEvent(QKeyEvent* event) {
  KeyPress key;
  key.key = KeyOf(event);
  const QString text = event->text();
  if (key.key == Key::Character) key.character = text.isEmpty() ? char32_t(event->key() | 0x20) : text.toUcs4().value(0);
  key.alt = event->modifiers() & Qt::AltModifier;
  key.control = event->modifiers() & Qt::ControlModifier;
  key.shift = event->modifiers() & Qt::ShiftModifier;
  const std::string form = formName(), target = keyTarget();
  host_.deliver([form, target, key](TableClient& c) { c.onKey({form, target, 0}, key); });
}

}  // namespace velmora::client::qt
