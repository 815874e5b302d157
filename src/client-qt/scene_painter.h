// Draws a form of the scene with QPainter: every visible control in z-order,
// children right after the control they lie in, pictures stretched or at
// their own size, captions with their font size and colour, list boxes.
// Also answers which control lies under a point, for input.
#pragma once

#include <QPainter>
#include <QPointF>
#include <QString>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/view/scene.h"
#include "picture_cache.h"

namespace velmora::client::qt {

// What an advertisement pane shows: a picture or plain text.
struct AdvertView {
  QImage image;
  QString text;
};

// How a list lays out its lines, shared by drawing, hit testing and scrolling.
struct ListRows {
  QRectF inner;          // where the lines are drawn
  double lineHeight = 1;
  int fit = 1;           // whole lines in view
  int first = 0;         // the first line in view
  int maxFirst = 0;      // the last line reachable at the bottom
  QRectF bar, up, down, track, thumb;  // the scroll bar; null when all lines fit
};

enum class ScrollPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

class ScenePainter {
 public:
  explicit ScenePainter(PictureCache& pictures) : pictures_(pictures) {}

  void setAdvertSource(std::function<const AdvertView*(int pane)> source) { adverts_ = std::move(source); }

  // Paints `form` with its top-left corner at the painter's origin. With an
  // `area`, controls wholly outside it are skipped (the painter is clipped
  // to it already).
  void paint(QPainter& painter, const Scene& scene, std::string_view form, const QRect* area = nullptr);

  // The background picture of `form` at the form's size, or nullptr.
  const QImage* background(const Form& form);

  // The topmost visible control of `form` under `point`, or nullptr.
  const Control* controlAt(const Scene& scene, std::string_view form, QPointF point);

  // Where a control stands on its form, parents' offsets included.
  QRectF boundsOf(const Scene& scene, const Control& control);

  // The line of list `c` (drawn in `bounds`) under `point`, -1 below its last
  // or on its scroll bar.
  int listLineAt(const Control& c, const QRectF& bounds, QPointF point);
  ListRows rowsOf(const Control& c, const QRectF& bounds);
  // The part of the list's scroll bar under `point`.
  ScrollPart scrollPartAt(const Control& c, const QRectF& bounds, QPointF point);

 private:
  // The control `c` lies in, looked up once and then kept.
  const Control* parentOf(const Scene& scene, const Control& c);
  void collect(const Scene& scene, std::string_view form);
  void drawControl(QPainter& painter, const Control& control, const QRectF& bounds);
  void drawText(QPainter& painter, const Control& control, const QRectF& bounds);
  void drawList(QPainter& painter, const Control& control, const QRectF& bounds);
  void drawScrollBar(QPainter& painter, const ListRows& rows);

  PictureCache& pictures_;
  std::function<const AdvertView*(int)> adverts_;
  // Draw order of the last collect: (control, bounds). Reused between frames.
  std::vector<std::pair<const Control*, QRectF>> order_;
  std::vector<const Control*> roots_, children_;
  std::unordered_map<const Control*, const Control*> parents_;
};

}  // namespace velmora::client::qt
