// Card faces (large 92 x 122 and small 72 x 95), the jokers, the two back
// designs and the fans of face-down cards shown for the opponents.
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QTransform>
#include <cmath>

#include "art.h"
#include "client/view/picture_ids.h"

namespace velmora::pictures {
namespace {

namespace ids = velmora::client::pictures;

// Every measurement is written for the large face and scaled by width / 92, so a small face draws
// each part at 72 / 92 of its large size.
constexpr int kLargeWidth = 92, kLargeHeight = 122;
constexpr int kSmallWidth = 72, kSmallHeight = 95;
constexpr int kBackWidth = 78, kBackHeight = 103;

enum Suit { Diamonds = 0, Clubs = 1, Hearts = 2, Spades = 3 };

// Ranks run 3 to 15: 11 to 14 are the court cards and the ace, and 15 is the two. Any other number
// is printed as it is, so 10 gives "10".
QString RankText(int rank) {
  switch (rank) {
    case 11: return "J";
    case 12: return "Q";
    case 13: return "K";
    case 14: return "A";
    case 15: return "2";
    default: return QString::number(rank);
  }
}

bool IsRed(int suit) { return suit == Diamonds || suit == Hearts; }

// Suit symbols are drawn as paths, not glyphs, so they stay crisp at every size.
QPainterPath SuitPath(int suit, const QRectF& box) {
  // Each symbol is built in a unit square and then mapped onto the box by scaling with w and h and
  // moving by x and y. For example, the box (7, 27, 16, 18) sends the unit point (0.5, 1.0) to
  // (15, 45). A suit outside 0 to 3 leaves the unit path empty.
  const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
  QPainterPath path;
  // Four cubic curves run from the notch at (0.5, 0.28) round both lobes to the point at (0.5,
  // 1.0). Turning it upside down maps y to 1 − y, which puts the point at the top for a spade.
  auto heart = [&](bool upsideDown) {
    QPainterPath hp;
    const double top = 0.28, bottom = 1.0;
    hp.moveTo(0.5, top);
    hp.cubicTo(0.5, 0.0, 0.0, 0.0, 0.0, 0.32);
    hp.cubicTo(0.0, 0.6, 0.4, 0.75, 0.5, bottom);
    hp.cubicTo(0.6, 0.75, 1.0, 0.6, 1.0, 0.32);
    hp.cubicTo(1.0, 0.0, 0.5, 0.0, 0.5, top);
    QTransform t;
    if (upsideDown) t = QTransform(1, 0, 0, -1, 0, 1);
    return t.map(hp);
  };
  QPainterPath unit;
  switch (suit) {
    case Diamonds:
      unit.moveTo(0.5, 0.0);
      unit.lineTo(0.9, 0.5);
      unit.lineTo(0.5, 1.0);
      unit.lineTo(0.1, 0.5);
      unit.closeSubpath();
      break;
    case Hearts:
      unit = heart(false);
      break;
    case Spades: {
      QPainterPath top = heart(true);
      // Squashing the flipped heart to 0.8 of its height leaves the lower part free for the stem.
      // The stem's apex at 0.6 lies inside the lobes, so the union forms one shape.
      top = QTransform::fromScale(1.0, 0.8).map(top);
      unit = top;
      QPainterPath stem;
      stem.moveTo(0.5, 0.6);
      stem.lineTo(0.68, 1.0);
      stem.lineTo(0.32, 1.0);
      stem.closeSubpath();
      unit = unit.united(stem);
      break;
    }
    case Clubs: {
      unit.addEllipse(QRectF(0.28, 0.0, 0.44, 0.44));
      unit.addEllipse(QRectF(0.0, 0.36, 0.44, 0.44));
      unit.addEllipse(QRectF(0.56, 0.36, 0.44, 0.44));
      // The bar joins the three circles, and simplified() merges the overlapping subpaths into one
      // outline, so the fill leaves no holes where they overlap.
      unit.addRect(QRectF(0.4, 0.3, 0.2, 0.3));
      QPainterPath stem;
      stem.moveTo(0.5, 0.5);
      stem.lineTo(0.68, 1.0);
      stem.lineTo(0.32, 1.0);
      stem.closeSubpath();
      unit = unit.united(stem).simplified();
      break;
    }
  }
  path = QTransform(w, 0, 0, h, x, y).map(unit);
  return path;
}

void DrawCardBody(QPainter& p, int width, int height) {
  const double s = width / double(kLargeWidth);
  QLinearGradient paper(0, 0, width, height);
  paper.setColorAt(0, palette::kPaper);
  paper.setColorAt(1, QColor(0xee, 0xea, 0xdc));
  p.setBrush(paper);
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.0));
  p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6 * s, 6 * s);
}

void DrawCornerIndex(QPainter& p, int width, const QString& rank, int suit, const QColor& ink) {
  const double s = width / double(kLargeWidth);
  // The two-digit "10" starts 4 units smaller than the single characters.
  p.setFont(IndexFont(rank == "10" ? 19 * s : 23 * s));
  p.setPen(ink);
  const QRectF rankBox(2 * s, 2 * s, 26 * s, 24 * s);
  // In a hand each card shows only 0.22 of its width under the next: an
  // index wider than that strip ("10") is drawn narrower, from the left.
  const double strip = 0.22 * width - 2 * s;
  const double wide = QFontMetricsF(p.font()).horizontalAdvance(rank);
  if (wide > strip) {
    p.save();
    p.translate(rankBox.left(), 0);
    p.scale(strip / wide, 1);
    p.drawText(QRectF(0, rankBox.top(), wide, rankBox.height()), Qt::AlignLeft | Qt::AlignVCenter, rank);
    p.restore();
  } else {
    p.drawText(rankBox, Qt::AlignHCenter | Qt::AlignVCenter, rank);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  p.drawPath(SuitPath(suit, QRectF(7 * s, 27 * s, 16 * s, 18 * s)));
}

void DrawFaceFigure(QPainter& p, int width, int height, const QString& rank, int suit,
                    const QColor& ink) {
  const double s = width / double(kLargeWidth);
  // At the large size this frame is 56 × 78, starting at (28, 22). The rank fills its upper 65%
  // and a suit symbol sits near its bottom.
  const QRectF frame(28 * s, 22 * s, width - 36 * s, height - 44 * s);
  QLinearGradient robe(frame.topLeft(), frame.bottomRight());
  robe.setColorAt(0, palette::kGold.lighter(120));
  robe.setColorAt(1, palette::kGoldDeep);
  p.setBrush(robe);
  p.setPen(QPen(ink, 1.5 * s));
  p.drawRoundedRect(frame, 4 * s, 4 * s);
  p.setFont(IndexFont(36 * s));
  p.setPen(ink);
  p.drawText(frame.adjusted(0, 0, 0, -frame.height() * 0.35), Qt::AlignCenter, rank);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  const double pip = 22 * s;
  p.drawPath(SuitPath(suit, QRectF(frame.center().x() - pip / 2, frame.bottom() - pip * 1.35,
                                   pip, pip * 1.1)));
}

QImage CardFace(int width, int height, int suit, int rank) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawCardBody(p, width, height);
  const QColor ink = IsRed(suit) ? palette::kCardRed : palette::kCardBlack;
  const QString rank_text = RankText(rank);
  DrawCornerIndex(p, width, rank_text, suit, ink);
  // The same index upside down in the opposite corner.
  p.save();
  // Moving the origin to the far corner and turning by 180 degrees lets the same corner code draw
  // the lower-right index upside down.
  p.translate(width, height);
  p.rotate(180);
  DrawCornerIndex(p, width, rank_text, suit, ink);
  p.restore();

  const double s = width / double(kLargeWidth);
  // Jack, queen and king get the framed figure. All other ranks, including the two (15), get one
  // large symbol centred vertically and set at 0.56 of the width. The ace's symbol is 46 units
  // instead of 38.
  if (rank >= 11 && rank <= 13) {
    DrawFaceFigure(p, width, height, rank_text, suit, ink);
  } else {
    const double pip = (rank == 14 ? 46 : 38) * s;
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(SuitPath(suit, QRectF(width * 0.56 - pip / 2, height / 2.0 - pip * 0.55, pip,
                                     pip * 1.1)));
  }
  return image;
}

QImage JokerFace(int width, int height, bool big) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  DrawCardBody(p, width, height);
  const double s = width / double(kLargeWidth);
  const QColor ink = big ? palette::kCardRed : palette::kCardBlack;
  p.setFont(IndexFont(13 * s));
  p.setPen(ink);
  const QString word = "JOKER";
  // The letters of JOKER are stacked down the left edge, one per 14-unit row, at y = 4, 18, 32, 46
  // and 60.
  for (int i = 0; i < word.size(); ++i)
    p.drawText(QRectF(3 * s, (4 + i * 14) * s, 16 * s, 14 * s), Qt::AlignCenter, word.mid(i, 1));
  // A star standing for the joker's figure.
  QPainterPath star;
  const QPointF c(width * 0.58, height * 0.42);
  const double outer = 24 * s, inner = 10 * s;
  // The ten points alternate between radius 24 and radius 10, 36 degrees apart, starting straight
  // up. This gives a five-pointed star.
  for (int k = 0; k < 10; ++k) {
    const double a = -M_PI / 2 + k * M_PI / 5;
    const double r = (k % 2 == 0) ? outer : inner;
    const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    if (k == 0) star.moveTo(pt); else star.lineTo(pt);
  }
  star.closeSubpath();
  p.setBrush(big ? palette::kGold : QColor(0xb0, 0xb0, 0xb8));
  p.setPen(QPen(ink, 1.5 * s));
  p.drawPath(star);
  // The Chinese name goes in the lower third of the card. Its font may shrink from 22 units to
  // fit.
  DrawFittedText(p, QRectF(22 * s, height * 0.66, width - 28 * s, 26 * s),
                 big ? QStringLiteral("大王") : QStringLiteral("小王"), ink, 22 * s);
  return image;
}

void DrawBackPattern(QPainter& p, const QRectF& card, bool designB) {
  const double w = card.width();
  const QColor base = designB ? QColor(0x9c, 0x14, 0x1c) : QColor(0x1d, 0x4e, 0x9a);
  const QColor line = designB ? palette::kGold : QColor(0xa8, 0xc8, 0xf0);
  p.setBrush(palette::kPaper);
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
  // The paper border has corners of 0.07 of the width, and the coloured panel is inset by 0.08 of
  // the width on every side.
  p.drawRoundedRect(card, w * 0.07, w * 0.07);
  const QRectF inner = card.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
  p.setBrush(base);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(inner, w * 0.04, w * 0.04);
  p.save();
  // Clipping to the panel keeps the lattice lines off the paper border.
  p.setClipRect(inner);
  p.setPen(QPen(line, std::max(1.0, w / 60)));
  const double step = w / 7;
  // Lines in both diagonal directions are spaced w / 7 apart. Letting d run from −height to width
  // + height makes the 45-degree lines reach every corner of the panel. For a 77-pixel back the
  // step is 11.
  for (double d = -inner.height(); d < inner.width() + inner.height(); d += step) {
    p.drawLine(QPointF(inner.left() + d, inner.top()),
               QPointF(inner.left() + d - inner.height(), inner.bottom()));
    p.drawLine(QPointF(inner.left() + d - inner.height(), inner.top()),
               QPointF(inner.left() + d, inner.bottom()));
  }
  p.restore();
  // The medallion's radius is a fifth of the width, and its character is drawn at 1.1 times that
  // radius.
  const double r = w * 0.2;
  p.setBrush(base.darker(130));
  p.setPen(QPen(line, std::max(1.0, w / 40)));
  p.drawEllipse(card.center(), r, r);
  p.setPen(line);
  p.setFont(CaptionFont(r * 1.1));
  p.drawText(QRectF(card.center().x() - r, card.center().y() - r, 2 * r, 2 * r), Qt::AlignCenter,
             QStringLiteral("牌"));
}

QImage CardBack() {
  QImage image = Canvas(kBackWidth, kBackHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  DrawBackPattern(p, QRectF(0.5, 0.5, kBackWidth - 1, kBackHeight - 1), false);
  return image;
}

// n face-down cards spread around a pivot below the picture. One card is
// just that card standing upright: the same picture shows the bottom cards.
QImage BackFan(int n, bool designB) {
  // A single card gets its own 75 × 100 upright picture instead of a rotated card in the 200 × 100
  // fan.
  if (n == 1) {
    QImage single = Canvas(75, 100);
    QPainter p(&single);
    p.setRenderHint(QPainter::Antialiasing);
    DrawBackPattern(p, QRectF(0.5, 0.5, 74, 99), designB);
    return single;
  }
  constexpr int kWidth = 200, kHeight = 100;
  constexpr double kCardW = 54, kCardH = 72, kRadius = 120, kStep = 3.4;
  QImage image = Canvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The pivot is 120 pixels below a 4-pixel top margin. After turning about it, each card moves
  // back up by the radius, so the centre card's top edge sits at y = 4.
  const QPointF pivot(kWidth / 2.0, 4 + kRadius);
  // The angles are centred on upright, kStep degrees apart. For example, with n = 17 they run from
  // −27.2 to 27.2.
  const double first = -kStep * (n - 1) / 2.0;
  for (int i = 0; i < n; ++i) {
    p.save();
    p.translate(pivot);
    p.rotate(first + kStep * i);
    p.translate(0, -kRadius);
    DrawBackPattern(p, QRectF(-kCardW / 2, 0, kCardW, kCardH), designB);
    p.restore();
  }
  return image;
}

}  // namespace

QImage DrawCardPicture(int id) {
  // Large faces: PictureIndex 16 * suit + rank.
  if (id == ids::kCardBack) return CardBack();
  if (id == 16 || id == 17) return JokerFace(kLargeWidth, kLargeHeight, id == 17);
  for (int suit = 0; suit < 4; ++suit)
    if (id >= 16 * suit + 3 && id <= 16 * suit + 15)
      return CardFace(kLargeWidth, kLargeHeight, suit, id - 16 * suit);
  // Each design has a block of 20 ids, and the offset plus one is the number of cards, so
  // kBackFansA + 16 draws 17 cards.
  if (id >= ids::kBackFansA && id < ids::kBackFansA + 20) return BackFan(id - ids::kBackFansA + 1, false);
  if (id >= ids::kBackFansB && id < ids::kBackFansB + 20) return BackFan(id - ids::kBackFansB + 1, true);
  // Small faces: each suit runs ace, two, three .. king.
  if (id == ids::kSmallJoker || id == ids::kBigJokerSmall)
    return JokerFace(kSmallWidth, kSmallHeight, id == ids::kBigJokerSmall);
  if (id >= ids::kSmallCards && id < ids::kSmallCards + 52) {
    // There are 13 ids per suit. For example, offset 27 gives suit 2 and position 1, which is rank
    // 15, the two. Position 12 gives 13, the king.
    const int suit = (id - ids::kSmallCards) / 13;
    const int position = (id - ids::kSmallCards) % 13;  // 0 ace, 1 two, 2 three ..
    const int rank = position == 0 ? 14 : position == 1 ? 15 : position + 1;
    return CardFace(kSmallWidth, kSmallHeight, suit, rank);
  }
  // An id that no family here draws gets a null image.
  return {};
}

}  // namespace velmora::pictures
