/*
 * Supplies the blank canvases, the two fonts and the shared shapes that the picture families build
 * on. Button, Bubble and Plate each start from a transparent Canvas, paint an antialiased outline
 * and fill with a local painter, then pass their caption to DrawFittedText. DrawFittedText gets
 * its fonts from CaptionFont, so every caption uses the same faces and the same 6-pixel floor.
 */
#include "art.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

namespace velmora::pictures {

QImage Canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Opaque pictures carry no alpha channel, so drawing them is a plain copy.
QImage Filled(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// The size is truncated to whole pixels and never goes below 6, so 5.9 or 0 both give a 6-pixel
// font.
QFont CaptionFont(double pixelSize, bool bold) {
  QFont font;
  font.setFamilies({"Noto Sans CJK SC", "WenQuanYi Micro Hei"});
  font.setPixelSize(std::max(6, static_cast<int>(pixelSize)));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QFont IndexFont(double pixelSize) {
  QFont font;
  font.setFamilies({"DejaVu Sans", "Noto Sans CJK SC"});
  font.setPixelSize(std::max(6, static_cast<int>(pixelSize)));
  font.setBold(true);
  return font;
}

// Tries sizes from maxPixelSize downwards in steps of 1 until the text fits the box width and its
// line height is at most 2 pixels taller than the box. If nothing fits, the loop stops at the
// first size of 6 or less, which CaptionFont clamps to 6. With a maxPixelSize of 6 or less the
// loop never runs. Example: a 40-pixel button asks for 23.2, then tries 22.2, 21.2 and so on.
void DrawFittedText(QPainter& p, const QRectF& box, const QString& text, const QColor& colour,
                    double maxPixelSize, bool bold) {
  double size = maxPixelSize;
  QFont font = CaptionFont(size, bold);
  while (size > 6) {
    font = CaptionFont(size, bold);
    QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height() + 2) break;
    size -= 1;
  }
  p.setFont(font);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, text);
}

QImage Button(int width, int height, const QString& caption, ButtonState state, const QColor& face) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The half-pixel inset puts a 1-pixel pen on pixel centres, so the rim stays sharp instead of
  // blurring across two pixels.
  const QRectF body(0.5, 0.5, width - 1.0, height - 1.0);
  // For example, a 100 x 40 button gets corners of radius 11.2.
  const double radius = std::min(width, height) * 0.28;

  QColor top = face.lighter(135), bottom = face.darker(118), rim = palette::kInk, ink = palette::kInk;
  if (state == ButtonState::Highlighted) {
    top = face.lighter(165);
    bottom = face.lighter(105);
    rim = QColor(0xff, 0xff, 0xff);
  } else if (state == ButtonState::Disabled) {
    top = QColor(0xd8, 0xd8, 0xd8);
    bottom = QColor(0xa8, 0xa8, 0xa8);
    rim = QColor(0x70, 0x70, 0x70);
    ink = QColor(0x78, 0x78, 0x78);
  }
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, top);
  gradient.setColorAt(0.5, face.lighter(state == ButtonState::Disabled ? 100 : 110));
  gradient.setColorAt(1, bottom);
  // Disabled buttons set their own grey for the middle stop in place of the face colour.
  if (state == ButtonState::Disabled) gradient.setColorAt(0.5, QColor(0xc0, 0xc0, 0xc0));
  p.setBrush(gradient);
  p.setPen(QPen(rim, state == ButtonState::Highlighted ? 2.0 : 1.0));
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  // A soft shine on the upper half keeps small buttons from looking flat.
  p.setPen(Qt::NoPen);
  // A translucent white band covers the upper 42% of the height, with less alpha when the button
  // is disabled.
  p.setBrush(QColor(255, 255, 255, state == ButtonState::Disabled ? 30 : 60));
  p.drawRoundedRect(QRectF(3, 2, width - 6, height * 0.42), radius * 0.7, radius * 0.7);
  DrawFittedText(p, body.adjusted(3, 1, -3, -1), caption, ink, height * 0.58);
  return image;
}

QImage Bubble(int width, int height, const QString& text, int view, const QColor& fill) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double tail = 10;
  QRectF body(1, 1, width - 2, height - 2);
  QPainterPath path;
  // Each branch takes the tail's 10 pixels out of one side of the body. The triangle starts 1
  // pixel inside the body so that the union forms one outline with no seam. Any view other than 0
  // or 1 takes the right-hand tail.
  if (view == 0) {
    body.setBottom(height - tail - 1);
    path.addRoundedRect(body, 10, 10);
    QPainterPath t;
    t.moveTo(width * 0.3, body.bottom() - 1);
    t.lineTo(width * 0.22, height - 1);
    t.lineTo(width * 0.45, body.bottom() - 1);
    path = path.united(t);
  } else if (view == 1) {
    body.setLeft(tail + 1);
    path.addRoundedRect(body, 10, 10);
    QPainterPath t;
    t.moveTo(body.left() + 1, height * 0.55);
    t.lineTo(1, height * 0.8);
    t.lineTo(body.left() + 1, height * 0.75);
    path = path.united(t);
  } else {
    body.setRight(width - tail - 1);
    path.addRoundedRect(body, 10, 10);
    QPainterPath t;
    t.moveTo(body.right() - 1, height * 0.55);
    t.lineTo(width - 1, height * 0.8);
    t.lineTo(body.right() - 1, height * 0.75);
    path = path.united(t);
  }
  p.setPen(QPen(palette::kInk, 1.5));
  p.setBrush(fill);
  p.drawPath(path);
  // The text box is the body without the tail, so the text stays centred in the rounded part.
  DrawFittedText(p, body.adjusted(4, 2, -4, -2), text, palette::kCardRed, body.height() * 0.55);
  return image;
}

QImage Plate(int width, int height, const QString& caption, const QColor& fill, const QColor& ink) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, fill.lighter(130));
  gradient.setColorAt(1, fill.darker(120));
  p.setBrush(gradient);
  p.setPen(QPen(palette::kGoldDeep, 2));
  // A 2-pixel gold frame inset by 1 pixel keeps the whole stroke inside the image.
  p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 7, 7);
  DrawFittedText(p, QRectF(4, 2, width - 8, height - 4), caption, ink, height * 0.5);
  return image;
}

}  // namespace velmora::pictures
