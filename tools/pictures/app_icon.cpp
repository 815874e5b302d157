// The game's icon for the desktop: three cards fanned over a round felt
// table, the front one the landlord's ace with a crown. Drawn at every size
// the desktop asks for rather than scaled, so small sizes stay sharp.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include "art.h"

namespace velmora::pictures {
namespace {

void DrawIconCard(QPainter& p, double size, double angle, const QString& rank, const QColor& ink, bool crown) {
  const double w = size * 0.36, h = size * 0.50;
  p.save();
  p.translate(size * 0.5, size * 0.78);
  p.rotate(angle);
  const QRectF card(-w / 2, -h, w, h);
  p.setPen(QPen(palette::kInk, std::max(1.0, size / 64.0)));
  p.setBrush(palette::kPaper);
  p.drawRoundedRect(card, w * 0.12, w * 0.12);
  if (size >= 24) {
    p.setFont(IndexFont(h * 0.30));
    p.setPen(ink);
    p.drawText(card.adjusted(w * 0.08, h * 0.04, 0, 0), Qt::AlignLeft | Qt::AlignTop, rank);
  }
  if (crown) {
    // A crown in the middle of the front card.
    const double cx = 0, cy = -h * 0.42, cw = w * 0.62, ch = h * 0.30;
    QPainterPath path;
    path.moveTo(cx - cw / 2, cy + ch / 2);
    path.lineTo(cx - cw / 2, cy - ch / 4);
    path.lineTo(cx - cw / 4, cy + ch / 8);
    path.lineTo(cx, cy - ch / 2);
    path.lineTo(cx + cw / 4, cy + ch / 8);
    path.lineTo(cx + cw / 2, cy - ch / 4);
    path.lineTo(cx + cw / 2, cy + ch / 2);
    path.closeSubpath();
    p.setPen(QPen(palette::kGoldDeep, std::max(1.0, size / 96.0)));
    p.setBrush(palette::kGold);
    p.drawPath(path);
  }
  p.restore();
}

}  // namespace

QImage DrawAppIcon(int size) {
  QImage image = Canvas(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double s = size;
  // The table: a felt disc in a wooden rim.
  const QRectF rim(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
  QLinearGradient wood(0, 0, 0, s);
  wood.setColorAt(0, palette::kWoodLight);
  wood.setColorAt(1, palette::kWood);
  p.setPen(Qt::NoPen);
  p.setBrush(wood);
  p.drawEllipse(rim);
  QRadialGradient felt(s / 2, s * 0.45, s * 0.45);
  felt.setColorAt(0, palette::kFelt.lighter(120));
  felt.setColorAt(1, palette::kFeltDeep);
  p.setBrush(felt);
  p.drawEllipse(rim.adjusted(s * 0.06, s * 0.06, -s * 0.06, -s * 0.06));
  DrawIconCard(p, s, -24, "K", palette::kCardBlack, false);
  DrawIconCard(p, s, 24, "Q", palette::kCardRed, false);
  DrawIconCard(p, s, 0, "A", palette::kCardRed, true);
  return image;
}

}  // namespace velmora::pictures
