// Backspace in the chat box, reported to the core before the box changes,
// with the caret counted in characters: deleting into a private line's
// prefix cancels the private line (the core decides on the next change).
// Enter, reported once and kept from the box and from the window behind it.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

namespace velmora::client::qt {

class ChatBoxKeys final : public QObject {
 public:
  ChatBoxKeys(QLineEdit& box, std::function<void(int caret)> backspace, std::function<void()> enter)
      : QObject(&box), box_(box), backspace_(std::move(backspace)), enter_(std::move(enter)) {
    box.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &box_ || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      enter_();
      return true;
    }
    if (key == Qt::Key_Backspace)
      backspace_(static_cast<int>(box_.text().left(box_.cursorPosition()).toUcs4().size()));
    return false;  // the box still edits its text itself
  }

 private:
  QLineEdit& box_;
  std::function<void(int)> backspace_;
  std::function<void()> enter_;
};

}  // namespace velmora::client::qt
