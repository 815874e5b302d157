// The table window: draws the scene (the table and any dialog forms shown
// over it) and reports pointer moves, clicks and keys to the core by control
// name and index. The chat box is a real line edit kept in step with the
// scene's `Chat` control.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <string>

#include "picture_cache.h"
#include "scene_painter.h"

namespace velmora::client::qt {

class FrontEnd;

class TableWindow final : public QWidget {
 public:
  explicit TableWindow(FrontEnd& front);

  // Brings visibility, geometry and the chat box in line with the scene and
  // schedules a repaint.
  void sync();
  void focusChat();
  ScenePainter& painter() { return painter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Hit {
    std::string form;
    std::string name;
    int index = 0;
    QPointF local;  // the point relative to the control
  };
  Hit hitAt(QPointF point);
  void deliverKey(const std::string& control, QKeyEvent* event);

  FrontEnd& front_;
  PictureCache pictures_;
  ScenePainter painter_;
  QLineEdit chat_;
  Hit pressed_;
  bool pressActive_ = false;
  QSize appliedSize_;
};

}  // namespace velmora::client::qt
