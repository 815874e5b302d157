/*
 * Draws one form of the scene and answers which control or list line lies under a point. collect
 * gathers the form's visible controls into roots and children, each sorted by zOrder, and builds
 * order_ as (control, bounds) pairs with each root followed by its children. paint walks order_
 * forwards and controlAt walks it backwards, so the control drawn last is the one hit. Bounds come
 * from boundsOf, which adds a parent's offset found through the parentOf cache. rowsOf is the one
 * list layout used by drawing, line hits and scroll-bar hits, so all three agree.
 */
#include "scene_painter.h"

#include <QFontMetricsF>
#include <algorithm>

namespace velmora::client::qt {
namespace {

// Unpacks 0xRRGGBB and ignores the top byte; for example 0x2A5CB0 gives (42, 92, 176).
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Only the all-ones value means no background; plain white 0x00FFFFFF still fills.
bool Transparent(std::uint32_t rgb) { return rgb == 0xFFFFFFFFu; }

// Fonts are kept for the program's life and found by the exact requested size. Sizes below 4 are
// drawn at 4 points but keep their own entry.
const QFont& FontFor(double pointSize) {
  static std::vector<std::pair<double, QFont>> fonts;
  for (const auto& [size, font] : fonts)
    if (size == pointSize) return font;
  QFont font;
  font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Micro Hei", "DejaVu Sans"});
  font.setPointSizeF(std::max(4.0, pointSize));
  fonts.emplace_back(pointSize, font);
  return fonts.back().second;
}

// Images and buttons draw a picture first, then a caption on top if they have one.
bool DrawsPicture(ControlKind kind) { return kind == ControlKind::Image || kind == ControlKind::Button; }

constexpr double kScrollBarWidth = 14;

}  // namespace

// Lines are at least the font's full line spacing apart, as a list box
// spaces them, so that no two lines touch. A one-line list lower than that
// keeps its line centred in it. When the lines do not all fit, a scroll bar
// takes the right edge.
ListRows ScenePainter::rowsOf(const Control& c, const QRectF& bounds) {
  ListRows rows;
  rows.inner = bounds.adjusted(4, 1, -4, -1);
  // Example: a line spacing of 17.3 rounds up to 18; an inner height of 100 then gives lineHeight
  // 18 and fit 5, and an inner height of 10 gives lineHeight 10 and fit 1. The max(1.0, …) keeps
  // the divisor above zero for a list with no height.
  const double spacing = std::ceil(QFontMetricsF(FontFor(c.fontSize)).lineSpacing());
  rows.lineHeight = std::min(spacing, std::max(1.0, rows.inner.height()));
  rows.fit = std::max(1, static_cast<int>(rows.inner.height() / rows.lineHeight));
  // Capped at 2^30 so the conversion to int cannot overflow.
  const int count = static_cast<int>(std::min<std::size_t>(c.lines.size(), 1 << 30));
  // For example, 12 lines with fit 5 give maxFirst 7.
  rows.maxFirst = std::max(0, count - rows.fit);
  // A list no wider than 42 pixels gets no bar even when its lines overflow; the clip then hides
  // the extra lines.
  if (count > rows.fit && bounds.width() > 3 * kScrollBarWidth) {
    rows.bar = QRectF(bounds.right() - kScrollBarWidth - 1, bounds.top() + 1, kScrollBarWidth, bounds.height() - 2);
    rows.inner.setRight(rows.bar.left() - 2);
  }
  // A topLine of zero or more is an explicit scroll position, clamped so the view never runs past
  // the last line.
  if (c.topLine >= 0) {
    rows.first = std::min(c.topLine, rows.maxFirst);
  } else {
    // The newest lines stay in view (where the list keeps them), unless a
    // line is selected.
    rows.first = c.lastLinesInView ? rows.maxFirst : 0;
    // Only a selection above the chosen first line moves the view; a selection below it is left
    // out of view.
    if (c.listIndex >= 0 && c.listIndex < rows.first) rows.first = c.listIndex;
  }
  if (!rows.bar.isNull()) {
    // Each arrow box is at most a third of the bar, so a short bar keeps a track.
    const double arrow = std::min(kScrollBarWidth, rows.bar.height() / 3);
    const QRectF track = rows.bar.adjusted(0, arrow, 0, -arrow);
    const double share = static_cast<double>(rows.fit) / count;
    // The thumb is the track's share fit/count, at least 10 pixels. Example: track 100, 5 of 12
    // lines gives a thumb of 41.7 and a travel of 58.3; first 7 of maxFirst 7 puts it at the
    // bottom.
    const double thumbHeight = std::max(std::min(10.0, track.height()), track.height() * share);
    const double travel = track.height() - thumbHeight;
    const double top = track.top() + (rows.maxFirst > 0 ? travel * rows.first / rows.maxFirst : 0);
    rows.thumb = QRectF(track.left(), top, track.width(), thumbHeight);
    rows.up = QRectF(rows.bar.left(), rows.bar.top(), rows.bar.width(), arrow);
    rows.down = QRectF(rows.bar.left(), rows.bar.bottom() - arrow, rows.bar.width(), arrow);
    rows.track = track;
  }
  return rows;
}

// The arrows are tested first; the rest of the bar is split at the thumb's top and bottom edges
// into page up, thumb and page down.
ScrollPart ScenePainter::scrollPartAt(const Control& c, const QRectF& bounds, QPointF point) {
  const ListRows rows = rowsOf(c, bounds);
  if (rows.bar.isNull() || !rows.bar.contains(point)) return ScrollPart::None;
  if (rows.up.contains(point)) return ScrollPart::LineUp;
  if (rows.down.contains(point)) return ScrollPart::LineDown;
  if (point.y() < rows.thumb.top()) return ScrollPart::PageUp;
  if (point.y() >= rows.thumb.bottom()) return ScrollPart::PageDown;
  return ScrollPart::Thumb;
}

QRectF ScenePainter::boundsOf(const Scene& scene, const Control& c) {
  QRectF r(c.left, c.top, c.width, c.height);
  // Without a loaded picture, an image that does not stretch keeps its declared size.
  if (DrawsPicture(c.kind) && !c.stretch) {
    // An image that does not stretch takes its picture's own size.
    if (const QImage* picture = pictures_.picture(c.pictureId)) r.setSize(picture->size());
  }
  // Only the direct parent's left and top are added, so one level of nesting is placed.
  if (const Control* parent = parentOf(scene, c)) r.translate(parent->left, parent->top);
  return r;
}

// A failed lookup is not cached and is retried on every call.
const Control* ScenePainter::parentOf(const Scene& scene, const Control& c) {
  if (c.parent.empty()) return nullptr;
  // Kept by address (scene controls never move); checked by name, so a
  // control given another parent is looked up again.
  auto it = parents_.find(&c);
  if (it != parents_.end() && it->second->name == c.parent && it->second->form == c.form) return it->second;
  const Control* parent = scene.find(c.form, c.parent, 0);
  if (parent != nullptr) parents_[&c] = parent;
  return parent;
}

// Rebuilt on every paint and hit test. A child whose parent is hidden, or is itself a child, never
// enters order_ and is neither drawn nor hit.
void ScenePainter::collect(const Scene& scene, std::string_view form) {
  roots_.clear();
  children_.clear();
  order_.clear();
  for (const Control& c : scene.controls()) {
    if (!c.visible || c.form != form) continue;
    (c.parent.empty() ? roots_ : children_).push_back(&c);
  }
  auto byZ = [](const Control* a, const Control* b) { return a->zOrder < b->zOrder; };
  std::sort(roots_.begin(), roots_.end(), byZ);
  std::sort(children_.begin(), children_.end(), byZ);
  for (const Control* root : roots_) {
    order_.emplace_back(root, boundsOf(scene, *root));
    // Children follow only the root whose index is 0, so roots sharing a name list the children
    // once.
    if (root->index != 0) continue;
    for (const Control* child : children_)
      if (child->parent == root->name) order_.emplace_back(child, boundsOf(scene, *child));
  }
}

const QImage* ScenePainter::background(const Form& form) {
  // A picture id of 0 means the form has no background.
  if (form.backgroundPictureId == 0) return nullptr;
  return pictures_.scaled(form.backgroundPictureId, QSize(static_cast<int>(form.width), static_cast<int>(form.height)));
}

void ScenePainter::paint(QPainter& painter, const Scene& scene, std::string_view form, const QRect* area) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (const Form* f = scene.findForm(form))
    if (const QImage* picture = background(*f)) painter.drawImage(QPointF(0, 0), *picture);
  collect(scene, form);
  // The limit is widened by 2 pixels so a control that only touches the area's edge, including a
  // label's 1-pixel shadow, is drawn again.
  const QRectF limit = area != nullptr ? QRectF(*area).adjusted(-2, -2, 2, 2) : QRectF();
  for (const auto& [control, bounds] : order_)
    if (area == nullptr || limit.intersects(bounds)) drawControl(painter, *control, bounds);
}

const Control* ScenePainter::controlAt(const Scene& scene, std::string_view form, QPointF point) {
  collect(scene, form);
  // Going backwards finds the last-drawn, topmost control first.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if (it->second.contains(point)) return it->first;
  return nullptr;
}

void ScenePainter::drawControl(QPainter& painter, const Control& c, const QRectF& bounds) {
  if (DrawsPicture(c.kind)) {
    if (c.stretch) {
      // Sizes and positions are snapped to whole pixels before drawing, for stretched and
      // unstretched pictures alike.
      const QSize size(static_cast<int>(std::lround(bounds.width())), static_cast<int>(std::lround(bounds.height())));
      if (const QImage* picture = pictures_.scaled(c.pictureId, size))
        painter.drawImage(QPointF(std::round(bounds.left()), std::round(bounds.top())), *picture);
    } else if (const QImage* picture = pictures_.picture(c.pictureId)) {
      painter.drawImage(QPointF(std::round(bounds.left()), std::round(bounds.top())), *picture);
    }
    if (!c.caption.empty()) drawText(painter, c, bounds);
    return;
  }
  switch (c.kind) {
    case ControlKind::Label:
      if (!Transparent(c.background)) painter.fillRect(bounds, Rgb(c.background));
      drawText(painter, c, bounds);
      break;
    case ControlKind::List:
      drawList(painter, c, bounds);
      break;
    case ControlKind::TextBox:
      painter.setPen(QColor(0x5a, 0x33, 0x1a));
      painter.setBrush(Transparent(c.background) ? QColor(Qt::white) : Rgb(c.background));
      painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
      drawText(painter, c, bounds.adjusted(4, 0, -4, 0));
      break;
    case ControlKind::Browser:
      // A pane named WebBrowser1 asks for view 1, WebBrowser2 for view 2, and any other name for
      // 0. With no source or no view, nothing is drawn.
      if (const AdvertView* view = adverts_ ? adverts_(c.name == "WebBrowser1" ? 1 : c.name == "WebBrowser2" ? 2 : 0) : nullptr) {
        if (!view->image.isNull()) {
          painter.drawImage(bounds, view->image);
        } else {
          painter.fillRect(bounds, QColor(0xff, 0xfb, 0xe6));
          painter.setPen(QColor(0x30, 0x20, 0x10));
          painter.setFont(FontFor(8));
          painter.drawText(bounds.adjusted(3, 2, -3, -2), Qt::TextWordWrap, view->text);
        }
      }
      break;
    default:
      break;
  }
}

void ScenePainter::drawText(QPainter& painter, const Control& c, const QRectF& bounds) {
  if (c.caption.empty()) return;
  const QString text = QString::fromUtf8(c.caption.data(), static_cast<qsizetype>(c.caption.size()));
  painter.setFont(FontFor(c.fontSize));
  // Buttons centre their caption; other controls align it left and centred vertically.
  int align = (c.kind == ControlKind::Button ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  // A label with room for more than one line wraps its text (the dialogs'
  // messages); a one-line label keeps its line.
  if (c.kind == ControlKind::Label && bounds.height() >= 1.8 * QFontMetricsF(FontFor(c.fontSize)).height())
    align = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  // A dark shadow keeps light captions legible on the felt and the bars;
  // dark text on a dialog's paper needs none.
  const bool light = ((c.colour >> 16) & 0xFF) + ((c.colour >> 8) & 0xFF) + (c.colour & 0xFF) > 3 * 128;
  // Example: colour 0xFFFF00 sums to 510, above 384, so it gets the shadow; 0x808080 sums to
  // exactly 384 and gets none.
  if (Transparent(c.background) && c.kind == ControlKind::Label && light) {
    painter.setPen(QColor(0, 0, 0, 170));
    painter.drawText(bounds.translated(1, 1), align, text);
  }
  painter.setPen(Rgb(c.colour));
  painter.drawText(bounds, align, text);
}

int ScenePainter::listLineAt(const Control& c, const QRectF& bounds, QPointF point) {
  if (c.lines.empty()) return -1;
  const ListRows rows = rowsOf(c, bounds);
  if (!rows.bar.isNull() && rows.bar.contains(point)) return -1;
  const double y = point.y() - rows.inner.top();
  if (y < 0) return -1;
  const std::size_t line = static_cast<std::size_t>(rows.first) + static_cast<std::size_t>(y / rows.lineHeight);
  return line < c.lines.size() ? static_cast<int>(line) : -1;
}

void ScenePainter::drawList(QPainter& painter, const Control& c, const QRectF& bounds) {
  painter.setPen(QColor(0x8a, 0x55, 0x2c));
  painter.setBrush(Transparent(c.background) ? QColor(Qt::white) : Rgb(c.background));
  painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
  if (c.lines.empty()) return;
  const QFont& font = FontFor(c.fontSize);
  painter.setFont(font);
  const ListRows rows = rowsOf(c, bounds);
  const QRectF inner = rows.inner;
  const double lineHeight = rows.lineHeight;
  const std::size_t first = static_cast<std::size_t>(rows.first);
  painter.save();
  // The clip reaches 4 pixels into the left padding but not to the right, so text stops before the
  // right padding or the scroll bar.
  painter.setClipRect(inner.adjusted(-4, 0, 0, 0));
  double y = inner.top();
  // A row partly below the list is not drawn: the scroll bar reaches it.
  const double lastTop = inner.bottom() - (rows.fit > 1 ? lineHeight - 0.5 : inner.height());
  // The 0.01 allows for rounding error in the running sum of y.
  for (std::size_t i = first; i < c.lines.size() && y <= lastTop + 0.01; ++i, y += lineHeight) {
    const QRectF row(inner.left(), y, inner.width(), lineHeight);
    // The highlight is filled before the text; a selected line keeps the list's text colour.
    if (static_cast<int>(i) == c.listIndex) painter.fillRect(row, QColor(0x2a, 0x5c, 0xb0));
    painter.setPen(Rgb(c.colour));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(c.lines[i].data(), static_cast<qsizetype>(c.lines[i].size())));
  }
  painter.restore();
  if (!rows.bar.isNull()) drawScrollBar(painter, rows);
}

void ScenePainter::drawScrollBar(QPainter& painter, const ListRows& rows) {
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.fillRect(rows.bar, QColor(0xee, 0xe6, 0xd6));
  painter.setBrush(QColor(0xb8, 0x9a, 0x74));
  painter.drawRoundedRect(rows.thumb.adjusted(2, 1, -2, -1), 3, 3);
  painter.setBrush(QColor(0x6a, 0x48, 0x2a));
  for (const auto& [box, pointsUp] : {std::pair{rows.up, true}, std::pair{rows.down, false}}) {
    const QPointF c = box.center();
    // The arrow triangles are at most 4 pixels high and 9 wide, and shrink to a third of a small
    // box.
    const double h = std::min(4.0, box.height() / 3), w = std::min(4.5, box.width() / 3);
    const QPointF tip(c.x(), pointsUp ? c.y() - h : c.y() + h);
    const QPointF a(c.x() - w, pointsUp ? c.y() + h / 2 : c.y() - h / 2), b(c.x() + w, a.y());
    const QPointF triangle[3] = {tip, a, b};
    painter.drawPolygon(triangle, 3);
  }
  painter.restore();
}

}  // namespace velmora::client::qt
