#include "table_window.h"

#include <QCloseEvent>
#include <algorithm>

#include "chat_box_keys.h"

namespace velmora::client::qt {
namespace {

constexpr const char* kMain = "MainForm";

}  // namespace

TableWindow::TableWindow(SceneHost& host) : FormView(host, kMain), chat_(this) {
  setWindowFlag(Qt::FramelessWindowHint);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle("Velmora");
  chat_.hide();
  chat_.setFrame(false);
  chat_.setMaxLength(100);  // characters, as the line that goes out
  QObject::connect(&chat_, &QLineEdit::textEdited, [this](const QString& text) {
    const std::string utf8 = text.toStdString();
    host_.deliver([utf8](TableClient& c) { c.onTextChanged({kMain, "Chat", 0}, utf8); });
  });
  // Keys the chat box does not use itself (F1, Esc) reach the window as keys
  // of Chat. Enter is taken here, once: the box would otherwise pass it on
  // to the window as well, and a second Enter meets the closed send gate.
  new ChatBoxKeys(
      chat_,
      [this](int caret) {
        KeyPress backspace;
        backspace.key = Key::Backspace;
        backspace.caret = caret;
        host_.deliver([backspace](TableClient& c) { c.onKey({kMain, "Chat", 0}, backspace); });
      },
      [this] {
        KeyPress enter;
        enter.key = Key::Enter;
        host_.deliver([enter](TableClient& c) { c.onKey({kMain, "Chat", 0}, enter); });
      });
}

void TableWindow::sync() {
  const Scene& scene = host_.scene();
  const Form* main = scene.findForm(kMain);
  if (main == nullptr) return;
  const QSize size(static_cast<int>(main->width), static_cast<int>(main->height));
  const QPoint place(static_cast<int>(main->left), static_cast<int>(main->top));
  if (size.isValid() && !size.isEmpty() && size != appliedSize_) {
    setFixedSize(size);
    appliedSize_ = size;
    appliedPlace_ = {-1, -1};
  }
  // The scene's place is applied when it changes; in between the player may
  // have moved the window by its title strip.
  if (!appliedSize_.isEmpty() && place != appliedPlace_) {
    move(place);
    appliedPlace_ = place;
  }
  if (main->visible && !isVisible()) {
    show();
    redrawAll();
  }
  if (!main->visible && isVisible()) hide();
  syncChatBox(scene);
  refresh();
}

void TableWindow::syncChatBox(const Scene& scene) {
  const Control* chat = scene.find(kMain, "Chat", 0);
  if (chat == nullptr || !chat->visible) {
    if (chat_.isVisible()) chat_.hide();
    return;
  }
  const QRect bounds = host_.painter().boundsOf(scene, *chat).toRect().adjusted(2, 2, -2, -2);
  if (bounds != chatBounds_) {
    chat_.setGeometry(bounds);
    chatBounds_ = bounds;
  }
  if (chat->fontSize != chatFontSize_) {
    QFont font = chat_.font();
    font.setPointSizeF(std::max(6.0, chat->fontSize));
    chat_.setFont(font);
    chatFontSize_ = chat->fontSize;
  }
  if (chat->caption != chatText_) {
    chatText_ = chat->caption;
    const QString text = QString::fromUtf8(chatText_.data(), static_cast<qsizetype>(chatText_.size()));
    if (chat_.text() != text) chat_.setText(text);
  }
  if (!chat_.isVisible()) chat_.show();
}

void TableWindow::focusChat() {
  if (chat_.isVisible()) chat_.setFocus();
}

bool TableWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) host_.deliver([](TableClient& c) { c.onWindowActivated(); });
  return FormView::event(event);
}

void TableWindow::closeEvent(QCloseEvent* event) {
  host_.deliver([](TableClient& c) { c.onWindowClosing(); });
  QWidget::closeEvent(event);
}

void TableWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
    // A restored window goes back to the place the scene gives it.
    appliedPlace_ = {-1, -1};
    redrawAll();
    host_.deliver([](TableClient& c) { c.onWindowRestored(); });
  }
  QWidget::changeEvent(event);
}

}  // namespace velmora::client::qt
