#include "table_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "advert_fetcher.h"
#include "front_end.h"

namespace velmora::client::qt {
namespace {

constexpr const char* kMain = "MainForm";

std::vector<const Form*> DialogsShown(const Scene& scene) {
  std::vector<const Form*> shown;
  for (const Form& form : scene.forms())
    if (form.visible && form.name != kMain) shown.push_back(&form);
  return shown;
}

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

TableWindow::TableWindow(FrontEnd& front) : front_(front), painter_(pictures_), chat_(this) {
  setWindowFlag(Qt::FramelessWindowHint);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle("Velmora");
  painter_.setAdvertSource([this](int pane) { return front_.adverts().view(pane); });
  chat_.hide();
  chat_.setFrame(false);
  chat_.setMaxLength(200);
  QObject::connect(&chat_, &QLineEdit::textEdited, [this](const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    front_.deliver([&utf8](TableClient& c) {
      c.onTextChanged({kMain, "Chat", 0}, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    });
  });
  // Keys the chat box does not use itself (F1, Esc) reach the window as keys of Chat.
  QObject::connect(&chat_, &QLineEdit::returnPressed, [this] {
    KeyPress enter;
    enter.key = Key::Enter;
    front_.deliver([&enter](TableClient& c) { c.onKey({kMain, "Chat", 0}, enter); });
  });
}

void TableWindow::sync() {
  const Scene& scene = front_.client().scene();
  const Form* main = scene.findForm(kMain);
  if (main == nullptr) return;
  const QSize size(static_cast<int>(main->width), static_cast<int>(main->height));
  if (size.isValid() && !size.isEmpty() && size != appliedSize_) {
    setFixedSize(size);
    move(static_cast<int>(main->left), static_cast<int>(main->top));
    appliedSize_ = size;
  }
  if (main->visible && !isVisible()) show();
  if (!main->visible && isVisible()) hide();

  // The chat box follows the scene's Chat control.
  const Control* chat = scene.find(kMain, "Chat", 0);
  if (chat != nullptr && chat->visible) {
    const QRectF bounds = painter_.boundsOf(scene, *chat);
    chat_.setGeometry(bounds.toRect().adjusted(2, 2, -2, -2));
    QFont font = chat_.font();
    font.setPointSizeF(std::max(6.0, chat->fontSize));
    chat_.setFont(font);
    const QString text = QString::fromUtf8(chat->caption.data(), static_cast<qsizetype>(chat->caption.size()));
    if (chat_.text() != text) chat_.setText(text);
    chat_.show();
  } else {
    chat_.hide();
  }
  update();
}

void TableWindow::focusChat() {
  if (chat_.isVisible()) chat_.setFocus();
}

void TableWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const Scene& scene = front_.client().scene();
  painter_.paint(painter, scene, kMain);
  // Dialogs are drawn over the table, each at its place on the window.
  for (const Form* dialog : DialogsShown(scene)) {
    painter.save();
    painter.translate(dialog->left, dialog->top);
    painter.setClipRect(QRectF(0, 0, dialog->width, dialog->height));
    painter_.paint(painter, scene, dialog->name);
    painter.restore();
  }
}

TableWindow::Hit TableWindow::hitAt(QPointF point) {
  const Scene& scene = front_.client().scene();
  const auto dialogs = DialogsShown(scene);
  for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
    const Form& dialog = **it;
    const QRectF area(dialog.left, dialog.top, dialog.width, dialog.height);
    if (!area.contains(point)) continue;
    const QPointF inside = point - area.topLeft();
    if (const Control* c = painter_.controlAt(scene, dialog.name, inside))
      return {dialog.name, c->name, c->index, inside - painter_.boundsOf(scene, *c).topLeft()};
    return {dialog.name, "", 0, inside};
  }
  if (const Control* c = painter_.controlAt(scene, kMain, point))
    return {kMain, c->name, c->index, point - painter_.boundsOf(scene, *c).topLeft()};
  return {kMain, "", 0, point};
}

void TableWindow::mouseMoveEvent(QMouseEvent* event) {
  const Hit hit = hitAt(event->position());
  front_.deliver([&](TableClient& c) { c.onPointerMove({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
}

void TableWindow::mousePressEvent(QMouseEvent* event) {
  const Hit hit = hitAt(event->position());
  if (event->button() == Qt::LeftButton) {
    pressed_ = hit;
    pressActive_ = true;
    front_.deliver([&](TableClient& c) { c.onLeftButtonDown({hit.form, hit.name, hit.index}, hit.local.x(), hit.local.y()); });
  } else if (event->button() == Qt::RightButton) {
    front_.deliver([&](TableClient& c) { c.onRightClick({hit.form, hit.name, hit.index}); });
  }
}

void TableWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressActive_) return;
  pressActive_ = false;
  const Hit hit = hitAt(event->position());
  // The release goes to the control that was pressed, wherever the pointer is now.
  front_.deliver([&](TableClient& c) { c.onLeftButtonUp({pressed_.form, pressed_.name, pressed_.index}); });
  if (hit.form != pressed_.form || hit.name != pressed_.name || hit.index != pressed_.index) return;
  front_.deliver([&](TableClient& c) { c.onLeftClick({hit.form, hit.name, hit.index}); });
}

void TableWindow::deliverKey(const std::string& control, QKeyEvent* event) {
  KeyPress key;
  key.key = KeyOf(event);
  const QString text = event->text();
  if (key.key == Key::Character) key.character = text.isEmpty() ? char32_t(event->key() | 0x20) : text.toUcs4().value(0);
  key.alt = event->modifiers() & Qt::AltModifier;
  key.control = event->modifiers() & Qt::ControlModifier;
  key.shift = event->modifiers() & Qt::ShiftModifier;
  front_.deliver([&](TableClient& c) { c.onKey({kMain, control, 0}, key); });
}

void TableWindow::keyPressEvent(QKeyEvent* event) {
  deliverKey(chat_.hasFocus() ? "Chat" : "Pic1", event);
}

bool TableWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) front_.deliver([](TableClient& c) { c.onWindowActivated(); });
  return QWidget::event(event);
}

void TableWindow::closeEvent(QCloseEvent* event) {
  front_.deliver([](TableClient& c) { c.onWindowClosing(); });
  QWidget::closeEvent(event);
}

void TableWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !isMinimized())
    front_.deliver([](TableClient& c) { c.onWindowRestored(); });
  QWidget::changeEvent(event);
}

}  // namespace velmora::client::qt
