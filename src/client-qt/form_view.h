// One form of the scene as a top-level window: draws the form's controls,
// repaints only what changed since it last drew, and reports pointer moves,
// presses, clicks and keys to the core by form, control name and index (a
// click or double-click on a list also with the line under the pointer).
// The table window and every dialog window are form views.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "client/app/table_client.h"
#include "drawn_form.h"
#include "scene_painter.h"

namespace velmora::client::qt {

// What a form view needs from the process: the scene, the shared painter, and
// the way into the core.
class SceneHost {
 public:
  virtual ~SceneHost() = default;
  virtual const Scene& scene() const = 0;
  virtual ScenePainter& painter() = 0;
  // Runs one core event, then brings every window up to date. Events that
  // carry the same non-empty `coalesce` key while the core is paused are run
  // once afterwards, as a timer that fell due several times would be.
  virtual void deliver(const std::function<void(TableClient&)>& event, std::string_view coalesce = {}) = 0;
};

class FormView : public QWidget {
 public:
  FormView(SceneHost& host, std::string form, QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  const std::string& formName() const { return drawn_.form(); }
  // Schedules a repaint of what changed in the scene since the last one.
  void refresh();
  // Everything is drawn afresh on the next refresh (shown again, restored).
  void redrawAll() { drawn_.forget(); }
  // Moves the window with the pointer: the window system's own move where it
  // has one, else by following the pointer until the button is released.
  void beginMove();

 protected:
  struct Hit {
    std::string form;
    std::string name;
    int index = 0;
    QPointF local;  // the point relative to the control
  };
  Hit hitAt(QPointF point);
  // A press on a list's scroll bar scrolls it (true); the press goes no further.
  bool pressScrollBar(QPointF point);
  // Scrolls list `c` so that line `first` is at its top.
  void scrollTo(const Control& c, int first);
  // The line under `point` of the list there, -1 off a list or below its lines.
  int listLineAt(QPointF point);
  // The control the keyboard reports on (the table: its chat box or table;
  // a dialog: the list last pressed, else its first list shown).
  struct KeyTarget {
    std::string name;
    int index = 0;
  };
  virtual KeyTarget keyTarget() const;
  // A press on no control at all; dialogs move with it.
  virtual void pressedOnBareForm() { beginMove(); }

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

  SceneHost& host_;

 private:
  DrawnForm drawn_;
  Hit pressed_;
  KeyTarget focus_;  // the list that took the keyboard with the last press
  bool pressActive_ = false;
  bool followingPointer_ = false;  // a move without the window system's help
  QPoint grabOffset_;
  // A scroll bar's thumb being dragged: the list, and where the drag began.
  const Control* dragList_ = nullptr;
  double dragStartY_ = 0;
  int dragStartFirst_ = 0;
  double wheelRest_ = 0;  // lines of wheel turn not yet scrolled
};

}  // namespace velmora::client::qt
