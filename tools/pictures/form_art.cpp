// The pictures of the form designs: table surfaces, bars, plates, the wild
// card panel, the caption strip, the window frame skin and dialog backgrounds.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include "art.h"
#include "client/view/picture_ids.h"

namespace velmora::pictures {
namespace {

namespace ids = velmora::client::pictures;

// Felt: a radial light over the table and a fixed-seed weave of fibres, so
// the picture is the same on every build.
QImage Felt(const QColor& base) {
  constexpr int kWidth = 1024, kHeight = 768;
  QImage image = Filled(kWidth, kHeight, base);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The light is centred a little above the middle and reaches 0.65 of the width: lighter at the
  // centre, the base colour at 60 percent of the radius and darker towards the corners.
  QRadialGradient light(kWidth / 2.0, kHeight * 0.45, kWidth * 0.65);
  light.setColorAt(0, base.lighter(128));
  light.setColorAt(0.6, base);
  light.setColorAt(1, base.darker(150));
  p.fillRect(image.rect(), light);
  // A fixed seed draws the same 9000 strokes in the same order on each run. Drawing anything else
  // from this generator inside the loop would shift every later fibre.
  QRandomGenerator fibres(20240611);
  for (int i = 0; i < 9000; ++i) {
    const double x = fibres.bounded(kWidth), y = fibres.bounded(kHeight);
    // Alpha 10 to 23 keeps each fibre faint. The end point moves by -2 to 2 pixels on each axis,
    // so a fibre is at most a short stub or a single dot.
    const int alpha = 10 + fibres.bounded(14);
    p.setPen(QPen(fibres.bounded(2) ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha), 1));
    p.drawLine(QPointF(x, y), QPointF(x + fibres.bounded(5) - 2, y + fibres.bounded(5) - 2));
  }
  // The play area: a faint oval line on the felt.
  p.setPen(QPen(QColor(255, 255, 255, 28), 3));
  p.setBrush(Qt::NoBrush);
  // The oval is inset 150 from the left, right and top: 724 wide and 420 high.
  p.drawEllipse(QRectF(150, 150, kWidth - 300, 420));
  return image;
}

// height is the bar's full height, 96 for the top bar and 117 for the bottom one. top flips the
// gradient, so the lighter wood always lies on the edge that meets the felt.
QImage Bar(int height, bool top) {
  constexpr int kWidth = 1024;
  QImage image = Canvas(kWidth, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient wood(0, 0, 0, height);
  wood.setColorAt(0, top ? palette::kWood.darker(120) : palette::kWoodLight);
  wood.setColorAt(1, top ? palette::kWoodLight : palette::kWood.darker(120));
  p.fillRect(QRectF(0, 0, kWidth, height), wood);
  // Grain lines.
  QRandomGenerator grain(top ? 7 : 11);
  for (int i = 0; i < 60; ++i) {
    const double y = grain.bounded(height);
    p.setPen(QPen(QColor(0, 0, 0, 18 + grain.bounded(20)), 1));
    // Each grain line crosses the full width and slopes by -2 to 2 pixels.
    p.drawLine(QPointF(0, y), QPointF(kWidth, y + grain.bounded(5) - 2));
  }
  // The avatars' places: Tou(1) and Tou(2) in the top bar, Tou(0) in the bottom one.
  const QRectF places[2] = {top ? QRectF(7, 15, 70, 62) : QRectF(10, 17, 85, 90),
                            top ? QRectF(693, 15, 70, 62) : QRectF()};
  // The empty rectangle in the bottom bar's second slot is skipped, so the bottom bar gets one
  // frame and the top bar two.
  for (const QRectF& place : places) {
    if (place.isEmpty()) continue;
    p.setBrush(QColor(0, 0, 0, 70));
    p.setPen(QPen(palette::kGoldDeep, 2));
    // Each frame is drawn two pixels outside its place, so an avatar drawn inside the place leaves
    // the gold border visible.
    p.drawRoundedRect(place.adjusted(-2, -2, 2, 2), 8, 8);
  }
  // Gold trim along the edge that meets the felt.
  const double trim = top ? height - 4 : 0;
  p.fillRect(QRectF(0, trim, kWidth, 4), palette::kGoldDeep);
  p.fillRect(QRectF(0, trim + 1, kWidth, 1), palette::kGold);
  return image;
}

// A plate with its caption on the left and a dark window on the right where
// the value label (placed by the layout) stands.
QImage ValuePlate(const QString& caption, double valueLeft) {
  QImage image = Canvas(80, 40);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 40);
  g.setColorAt(0, palette::kWood.lighter(130));
  g.setColorAt(1, palette::kWood.darker(120));
  p.setBrush(g);
  p.setPen(QPen(palette::kGoldDeep, 2));
  p.drawRoundedRect(QRectF(1, 1, 78, 38), 7, 7);
  p.setBrush(QColor(0x16, 0x30, 0x1c));
  p.setPen(QPen(palette::kGoldDeep, 1));
  // valueLeft is the x where the value label starts. The window begins one pixel left of it and
  // always ends at x 77, so with valueLeft 32 it is 46 wide. The caption box runs from x 3 to
  // valueLeft - 2, leaving a gap before the window.
  p.drawRoundedRect(QRectF(valueLeft - 1, 7, 78 - valueLeft, 26), 4, 4);
  DrawFittedText(p, QRectF(3, 4, valueLeft - 5, 32), caption, palette::kGold, 14);
  return image;
}

QImage Clock() {
  QImage image = Canvas(81, 38);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x20, 0x20, 0x28, 220));
  p.setPen(QPen(palette::kGold, 2));
  p.drawRoundedRect(QRectF(1, 1, 79, 36), 10, 10);
  // A small clock face on the left; the seconds label sits on the right.
  p.setBrush(palette::kPaper);
  p.setPen(QPen(palette::kCardRed, 2));
  // The face is centred at (19, 19) with radius 13, and the two hands point to twelve and three.
  p.drawEllipse(QPointF(19, 19), 13, 13);
  p.setPen(QPen(palette::kCardBlack, 2));
  p.drawLine(QPointF(19, 19), QPointF(19, 10));
  p.drawLine(QPointF(19, 19), QPointF(26, 19));
  return image;
}

QImage WildPanel() {
  QImage image = Canvas(100, 180);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x0a, 0x30, 0x14, 190));
  p.setPen(QPen(palette::kGold, 2));
  p.drawRoundedRect(QRectF(1, 1, 98, 178), 8, 8);
  // Only the title is drawn; the rest of the panel stays plain translucent green.
  DrawFittedText(p, QRectF(4, 2, 92, 24), "赖子", palette::kGold, 18);
  return image;
}

QImage WildFrame() {
  QImage image = Canvas(80, 108);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  // A 4-pixel amber outline with a clear inside lets whatever lies under the frame show through;
  // the solid tab in the lower right corner carries the mark.
  p.setPen(QPen(QColor(0xff, 0xb0, 0x00), 4));
  p.drawRoundedRect(QRectF(2, 2, 76, 104), 7, 7);
  p.setBrush(QColor(0xff, 0xb0, 0x00));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(48, 84, 30, 22), 5, 5);
  DrawFittedText(p, QRectF(48, 84, 30, 22), "赖", palette::kInk, 16);
  return image;
}

QImage LandlordIcon() {
  QImage image = Canvas(56, 56);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The crown outline has seven points, from the left base up through three peaks (y 14, 8 and 14
  // at x 12, 28 and 44) and back down; closeSubpath joins the base.
  QPainterPath hat;
  hat.moveTo(6, 40);
  hat.lineTo(12, 14);
  hat.lineTo(22, 26);
  hat.lineTo(28, 8);
  hat.lineTo(34, 26);
  hat.lineTo(44, 14);
  hat.lineTo(50, 40);
  hat.closeSubpath();
  p.setBrush(palette::kGold);
  p.setPen(QPen(palette::kInk, 2));
  p.drawPath(hat);
  p.setBrush(palette::kCardRed);
  // The band starts at y 38 while the crown's base is at y 40, so the band covers the base line.
  p.drawRoundedRect(QRectF(4, 38, 48, 16), 4, 4);
  DrawFittedText(p, QRectF(4, 38, 48, 16), "地主", palette::kPaper, 13);
  return image;
}

QImage CaptionStrip() {
  QImage image = Canvas(394, 39);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 39);
  g.setColorAt(0, QColor(0x3c, 0x22, 0x10, 230));
  g.setColorAt(1, QColor(0x22, 0x12, 0x06, 230));
  p.setBrush(g);
  p.setPen(QPen(palette::kGoldDeep, 1.5));
  p.drawRoundedRect(QRectF(1, 1, 392, 37), 9, 9);
  return image;
}

QImage ChatHistoryButton() {
  // Starts from a plain Button picture with an empty caption, then paints on top three 11-pixel
  // lines at y 10, 16 and 22 as a list symbol.
  QImage image = Button(25, 33, "", ButtonState::Normal, QColor(0x9c, 0xd4, 0xf0));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(palette::kInk, 1.5));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(7, 10 + i * 6), QPointF(18, 10 + i * 6));
  return image;
}

QImage AdPlace(int width, int height) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 0, 0, 40));
  p.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
  // Half-pixel offsets put the 1-pixel dashed outline on pixel centres, so antialiasing does not
  // smear it over two rows.
  p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 6, 6);
  return image;
}

QImage WindowIcon() {
  QImage image = Canvas(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(palette::kFelt);
  p.setPen(QPen(palette::kGold, 2));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  DrawFittedText(p, QRectF(2, 2, 28, 28), "V", palette::kGold, 22);
  return image;
}

// The frame: a 20-pixel title strip and 8-pixel edges in dark wood.
QImage FramePiece(int id) {
  // Pieces take one of three heights by role: the top corners and top edge are 20 high (the title
  // strip), the left and right edges 16 high, and every other piece 8 high. Only the top and
  // bottom edges are 16 wide, so the top-left corner is 8×20 and the bottom edge is 16×8.
  const bool title = id == ids::kFrameTopLeft || id == ids::kFrameTop || id == ids::kFrameTopRight;
  const bool bottom = id == ids::kFrameBottomLeft || id == ids::kFrameBottom || id == ids::kFrameBottomRight;
  const bool vertical = id == ids::kFrameLeft || id == ids::kFrameRight;
  const int width = (id == ids::kFrameTop || id == ids::kFrameBottom) ? 16 : 8;
  const int height = title ? 20 : vertical ? 16 : 8;
  QImage image = Canvas(width, height);
  QPainter p(&image);
  // Side pieces shade from left to right and all others from top to bottom, so tiling a piece
  // along its edge repeats the shading seamlessly.
  QLinearGradient g(0, 0, vertical ? width : 0, vertical ? 0 : height);
  g.setColorAt(0, palette::kWoodLight);
  g.setColorAt(1, palette::kWood.darker(130));
  p.fillRect(image.rect(), g);
  p.setPen(palette::kGoldDeep);
  // A gold line marks the edge that faces the window's inside: the bottom row of title pieces, the
  // top row of bottom pieces, the right column of left pieces and the left column of right pieces.
  if (title) p.drawLine(0, height - 1, width, height - 1);
  if (bottom) p.drawLine(0, 0, width, 0);
  if (id == ids::kFrameLeft || id == ids::kFrameTopLeft || id == ids::kFrameBottomLeft)
    p.drawLine(width - 1, 0, width - 1, height);
  if (id == ids::kFrameRight || id == ids::kFrameTopRight || id == ids::kFrameBottomRight)
    p.drawLine(0, 0, 0, height);
  return image;
}

QImage WindowButton(bool close, bool highlighted) {
  QImage image = Canvas(17, 15);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A highlighted close button turns red and a highlighted minimise button gold; both share the
  // light wood face when not highlighted.
  p.setBrush(highlighted ? (close ? QColor(0xd8, 0x30, 0x30) : palette::kGold) : palette::kWoodLight);
  p.setPen(QPen(palette::kGold, 1));
  p.drawRoundedRect(QRectF(0.5, 0.5, 16, 14), 3, 3);
  p.setPen(QPen(palette::kPaper, 1.8));
  if (close) {
    p.drawLine(QPointF(5, 4), QPointF(12, 11));
    p.drawLine(QPointF(12, 4), QPointF(5, 11));
  } else {
    p.drawLine(QPointF(5, 10), QPointF(12, 10));
  }
  return image;
}

// The card counter's panel: a dark glass strip framed in gold, on which the
// rank names and their counts stand as labels.
QImage CounterPanel() {
  constexpr int kWidth = 376, kHeight = 52;
  QImage image = Canvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x10, 0x24, 0x16, 210));
  p.setPen(QPen(palette::kGoldDeep, 2));
  p.drawRoundedRect(QRectF(1, 1, kWidth - 2, kHeight - 2), 7, 7);
  p.setPen(QPen(QColor(0xf2, 0xc2, 0x4b, 90), 1));
  // A faint gold rule runs across the middle, 8 pixels in from each side, and splits the panel
  // into two rows.
  p.drawLine(QPointF(8, kHeight / 2.0), QPointF(kWidth - 8, kHeight / 2.0));
  return image;
}

QImage DialogBackground(int width, int height, const QString& title) {
  QImage image = Canvas(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height);
  g.setColorAt(0, QColor(0xfb, 0xf3, 0xdc));
  g.setColorAt(1, QColor(0xe9, 0xd9, 0xb0));
  p.setBrush(g);
  p.setPen(QPen(palette::kWood, 3));
  // The 3-pixel border is centred on a rectangle inset 1.5 pixels, so its outer edge meets the
  // picture's edge.
  p.drawRoundedRect(QRectF(1.5, 1.5, width - 3, height - 3), 10, 10);
  p.setBrush(palette::kWood);
  p.setPen(Qt::NoPen);
  QPainterPath strip;
  // The title strip joins a rounded rectangle 26 high with a plain rectangle from y 14 to 28. The
  // top corners stay rounded while the lower corners turn square, and simplified() merges the two
  // parts into one outline.
  strip.addRoundedRect(QRectF(1.5, 1.5, width - 3, 26), 10, 10);
  strip.addRect(QRectF(1.5, 14, width - 3, 14));
  strip.setFillRule(Qt::WindingFill);  // the overlap of the two parts is strip too
  p.drawPath(strip.simplified());
  // The title box spans the strip's height and leaves 10 pixels on each side.
  DrawFittedText(p, QRectF(10, 2, width - 20, 24), title, palette::kGold, 16);
  return image;
}

// The score sheet writes its players' names in their seat colours, light
// yellow for a farmer: each name stands on a band of dark wood.
QImage ScoreSheetBackground() {
  // Reuses the plain dialog background with its title, then paints the name bands on top with a
  // second painter.
  QImage image = DialogBackground(480, 320, "战绩板");
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(palette::kWood);
  // Three bands 150 wide sit at x 12, 166 and 320, each 4 pixels after the previous one; the last
  // ends at x 470, inside the 480-wide sheet.
  for (int v = 0; v < 3; ++v) p.drawRoundedRect(QRectF(12 + 154 * v, 98, 150, 20), 4, 4);
  return image;
}

}  // namespace

// The switch picks the named pictures. Ids that match no case fall through to the frame range
// check, and anything else returns a null QImage, which tells the caller that no form picture
// exists for that id.
QImage DrawFormPicture(int id) {
  switch (id) {
    case ids::kTableFelt: return Felt(palette::kFelt);
    case ids::kTableFeltBlue: return Felt(QColor(0x1c, 0x4f, 0x7a));
    case ids::kTopBar: return Bar(96, true);
    case ids::kBottomBar: return Bar(117, false);
    case ids::kClock: return Clock();
    case ids::kBaseScorePlate: return ValuePlate("底分", 32);   // lblDifen stands 32 right of the plate
    case ids::kMultiplierPlate: return ValuePlate("倍数", 37);  // lblBeishu 37
    case ids::kWildPanel: return WildPanel();
    case ids::kWildFrame: return WildFrame();
    case ids::kLandlordIcon: return LandlordIcon();
    case ids::kCaptionStrip: return CaptionStrip();
    case ids::kChatHistoryButton: return ChatHistoryButton();
    case ids::kAdPlace1: return AdPlace(82, 80);
    case ids::kAdPlace2: return AdPlace(300, 75);
    case ids::kWindowIcon: return WindowIcon();
    case ids::kCloseNormal: return WindowButton(true, false);
    case ids::kCloseHighlighted: return WindowButton(true, true);
    case ids::kMinimiseNormal: return WindowButton(false, false);
    case ids::kMinimiseHighlighted: return WindowButton(false, true);
    case ids::kExitDialog: return DialogBackground(300, 150, "退出");
    case ids::kDepartureDialog: return DialogBackground(320, 160, "提示");
    case ids::kChatDialog: return DialogBackground(340, 228, "聊天");
    case ids::kScoreDialog: return ScoreSheetBackground();
    case ids::kHistoryDialog: return DialogBackground(480, 320, "英雄榜");
    case ids::kInfoDialog: return DialogBackground(260, 200, "玩家信息");
    case ids::kSoundDialog: return DialogBackground(260, 200, "音效设置");
    case ids::kReconnectDialog: return DialogBackground(300, 140, "重新连接");
    case ids::kChooserDialog: return DialogBackground(360, 220, "选择牌型");
    case ids::kQuickReplyDialog: return DialogBackground(200, 260, "短语");
    case ids::kNoticeDialog: return DialogBackground(200, 90, "提示");
    case ids::kAutoPlayButton: return Button(62, 40, "托管", ButtonState::Normal);
    case ids::kAutoPlayButtonOn: return Button(62, 40, "托管中", ButtonState::Normal, QColor(0x6c, 0xc8, 0x5a));
    case ids::kCounterButton: return Button(62, 40, "记牌", ButtonState::Normal);
    case ids::kCounterButtonOn: return Button(62, 40, "记牌", ButtonState::Normal, QColor(0x6c, 0xc8, 0x5a));
    case ids::kCounterPanel: return CounterPanel();
    default: break;
  }
  // The frame ids are taken as one block from the top-left corner to the bottom-right one, and
  // FramePiece sorts each id into its role.
  if (id >= ids::kFrameTopLeft && id <= ids::kFrameBottomRight) return FramePiece(id);
  return {};
}

}  // namespace velmora::pictures
