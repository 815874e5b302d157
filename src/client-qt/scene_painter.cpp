#include "scene_painter.h"

#include <QFontMetricsF>
#include <algorithm>

namespace velmora::client::qt {
namespace {

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool Transparent(std::uint32_t rgb) { return rgb == 0xFFFFFFFFu; }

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

bool DrawsPicture(ControlKind kind) { return kind == ControlKind::Image || kind == ControlKind::Button; }

// How a list lays out its lines, shared by drawing and by hit testing.
struct ListRows {
  QRectF inner;
  double lineHeight;
  std::size_t first;  // the first line in view
};

ListRows RowsOf(const Control& c, const QRectF& bounds) {
  ListRows rows;
  rows.inner = bounds.adjusted(4, 1, -4, -1);
  // Lines are one em apart (the width of a Chinese character), as a list box
  // spaces them: the CJK fonts' own line height is near 1.5 em and would cut
  // a score sheet short. A one-line list lower than that keeps its line
  // centred in it.
  const double em = QFontMetricsF(FontFor(c.fontSize)).horizontalAdvance(QChar(0x4E2D));
  rows.lineHeight = std::min(std::ceil(em), std::max(1.0, rows.inner.height()));
  const int fit = std::max(1, static_cast<int>(rows.inner.height() / rows.lineHeight));
  // The newest lines stay in view (where the list keeps them), unless a
  // line is selected.
  rows.first = c.lastLinesInView && c.lines.size() > static_cast<std::size_t>(fit) ? c.lines.size() - fit : 0;
  if (c.listIndex >= 0 && static_cast<std::size_t>(c.listIndex) < rows.first) rows.first = c.listIndex;
  return rows;
}

}  // namespace

QRectF ScenePainter::boundsOf(const Scene& scene, const Control& c) {
  QRectF r(c.left, c.top, c.width, c.height);
  if (DrawsPicture(c.kind) && !c.stretch) {
    // An image that does not stretch takes its picture's own size.
    if (const QImage* picture = pictures_.picture(c.pictureId)) r.setSize(picture->size());
  }
  if (const Control* parent = parentOf(scene, c)) r.translate(parent->left, parent->top);
  return r;
}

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
    if (root->index != 0) continue;
    for (const Control* child : children_)
      if (child->parent == root->name) order_.emplace_back(child, boundsOf(scene, *child));
  }
}

const QImage* ScenePainter::background(const Form& form) {
  if (form.backgroundPictureId == 0) return nullptr;
  return pictures_.scaled(form.backgroundPictureId, QSize(static_cast<int>(form.width), static_cast<int>(form.height)));
}

void ScenePainter::paint(QPainter& painter, const Scene& scene, std::string_view form, const QRect* area) {
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);
  if (const Form* f = scene.findForm(form))
    if (const QImage* picture = background(*f)) painter.drawImage(QPointF(0, 0), *picture);
  collect(scene, form);
  const QRectF limit = area != nullptr ? QRectF(*area).adjusted(-2, -2, 2, 2) : QRectF();
  for (const auto& [control, bounds] : order_)
    if (area == nullptr || limit.intersects(bounds)) drawControl(painter, *control, bounds);
}

const Control* ScenePainter::controlAt(const Scene& scene, std::string_view form, QPointF point) {
  collect(scene, form);
  for (auto it = order_.rbegin(); it != order_.rend(); ++it)
    if (it->second.contains(point)) return it->first;
  return nullptr;
}

void ScenePainter::drawControl(QPainter& painter, const Control& c, const QRectF& bounds) {
  if (DrawsPicture(c.kind)) {
    if (c.stretch) {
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
  int align = (c.kind == ControlKind::Button ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  // A label with room for more than one line wraps its text (the dialogs'
  // messages); a one-line label keeps its line.
  if (c.kind == ControlKind::Label && bounds.height() >= 1.8 * QFontMetricsF(FontFor(c.fontSize)).height())
    align = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
  // A dark shadow keeps light captions legible on the felt and the bars;
  // dark text on a dialog's paper needs none.
  const bool light = ((c.colour >> 16) & 0xFF) + ((c.colour >> 8) & 0xFF) + (c.colour & 0xFF) > 3 * 128;
  if (Transparent(c.background) && c.kind == ControlKind::Label && light) {
    painter.setPen(QColor(0, 0, 0, 170));
    painter.drawText(bounds.translated(1, 1), align, text);
  }
  painter.setPen(Rgb(c.colour));
  painter.drawText(bounds, align, text);
}

int ScenePainter::listLineAt(const Control& c, const QRectF& bounds, QPointF point) {
  if (c.lines.empty()) return -1;
  const ListRows rows = RowsOf(c, bounds);
  const double y = point.y() - rows.inner.top();
  if (y < 0) return -1;
  const std::size_t line = rows.first + static_cast<std::size_t>(y / rows.lineHeight);
  return line < c.lines.size() ? static_cast<int>(line) : -1;
}

void ScenePainter::drawList(QPainter& painter, const Control& c, const QRectF& bounds) {
  painter.setPen(QColor(0x8a, 0x55, 0x2c));
  painter.setBrush(Transparent(c.background) ? QColor(Qt::white) : Rgb(c.background));
  painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
  if (c.lines.empty()) return;
  const QFont& font = FontFor(c.fontSize);
  painter.setFont(font);
  const ListRows rows = RowsOf(c, bounds);
  const QRectF inner = rows.inner;
  const double lineHeight = rows.lineHeight;
  const std::size_t first = rows.first;
  painter.save();
  painter.setClipRect(bounds);
  double y = inner.top();
  for (std::size_t i = first; i < c.lines.size() && y < inner.bottom(); ++i, y += lineHeight) {
    const QRectF row(inner.left(), y, inner.width(), lineHeight);
    if (static_cast<int>(i) == c.listIndex) painter.fillRect(row, QColor(0x2a, 0x5c, 0xb0));
    painter.setPen(Rgb(c.colour));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(c.lines[i].data(), static_cast<qsizetype>(c.lines[i].size())));
  }
  painter.restore();
}

}  // namespace velmora::client::qt
