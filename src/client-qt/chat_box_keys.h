// Backspace in the chat box, reported to the core before the box changes,
// with the caret counted in characters: deleting into a private line's
// prefix cancels the private line (the core decides on the next change).
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>

namespace velmora::client::qt {

class ChatBoxKeys final : public QObject {
 public:
  ChatBoxKeys(QLineEdit& box, std::function<void(int caret)> backspace)
      : QObject(&box), box_(box), backspace_(std::move(backspace)) {
    box.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &box_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace)
      backspace_(static_cast<int>(box_.text().left(box_.cursorPosition()).toUcs4().size()));
    return false;  // the box still edits its text itself
  }

 private:
  QLineEdit& box_;
  std::function<void(int)> backspace_;
};

}  // namespace velmora::client::qt
