// Buttons in their states, speech bubbles, avatars, ready marks and the
// pictures of the calling phase.
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>

#include "art.h"
#include "client/view/picture_ids.h"

namespace velmora::pictures {
namespace {

namespace ids = velmora::client::pictures;

// The button row: send, chat, start, continue, settings, hide, score,
// history, rules, exit; two pictures each (normal, highlighted).
const std::array<QString, 10> kRowCaptions{"发送", "聊天", "开始", "继续", "设置",
                                           "隐藏", "战绩", "历史", "规则", "退出"};

// The row holds ten buttons with two pictures each, so entry 2b is button b in its normal state
// and entry 2b+1 is the same button highlighted. The send button is 50 wide and the others 60;
// both sizes are scaled and rounded by adding 0.5 before truncation. At scale 0.78125 a 60×30
// button becomes 47×23, from 46.875 and 23.4375.
QImage RowButton(int entry, double scale) {
  const int button = entry / 2;
  const ButtonState state = entry % 2 ? ButtonState::Highlighted : ButtonState::Normal;
  const int width = static_cast<int>((button == 0 ? 50 : 60) * scale + 0.5);
  const int height = static_cast<int>(30 * scale + 0.5);
  return Button(width, height, kRowCaptions[button], state);
}

// Entries 0 to 7 are confirm and cancel in two states each, then the off and on switches in one
// state each, then two flat plates. Any entry from 7 up falls to the last plate.
QImage DialogButton(int entry) {
  switch (entry) {
    case 0: return Button(70, 30, "确定", ButtonState::Normal);
    case 1: return Button(70, 30, "确定", ButtonState::Highlighted);
    case 2: return Button(70, 30, "取消", ButtonState::Normal, QColor(0xc8, 0xd8, 0xe8));
    case 3: return Button(70, 30, "取消", ButtonState::Highlighted, QColor(0xc8, 0xd8, 0xe8));
    case 4: return Button(56, 24, "关闭", ButtonState::Normal, QColor(0xc0, 0xc0, 0xc0));
    case 5: return Button(56, 24, "开启", ButtonState::Normal, QColor(0x7c, 0xd0, 0x6a));
    case 6: return Plate(70, 30, "蓝底", QColor(0x2a, 0x5c, 0xb0), palette::kPaper);
    default: return Plate(70, 30, "绿底", QColor(0x2f, 0x9a, 0x4a), palette::kPaper);
  }
}

// Entries 0 to 8 are the three play buttons in three states: the caption comes from entry / 3 and
// the state from entry % 3, so entry 5 is the hint button disabled. Entries 9 to 14 are the three
// tool buttons, each with only a normal and a disabled picture. The third tool is two pixels
// wider.
QImage PlayButton(int entry) {
  static const std::array<ButtonState, 3> kThree{ButtonState::Normal, ButtonState::Highlighted,
                                                 ButtonState::Disabled};
  if (entry < 9) {
    static const std::array<QString, 3> kCaptions{"出牌", "提示", "过"};
    return Button(60, 40, kCaptions[entry / 3], kThree[entry % 3]);
  }
  static const std::array<QString, 3> kTools{"排序", "上一轮", "恢复"};
  const int tool = (entry - 9) / 2;
  const ButtonState state = (entry - 9) % 2 ? ButtonState::Disabled : ButtonState::Normal;
  return Button(tool == 2 ? 62 : 60, 40, kTools[tool], state, QColor(0x9c, 0xd4, 0xf0));
}

// Entries 0 to 5: entry / 2 picks the bid caption, so entries 4 and 5 are the 30-point pair.
QImage BidButton(int entry) {
  static const std::array<QString, 3> kCaptions{"10分", "20分", "30分"};
  // The second picture of each bid is the one the button shows under the pointer.
  return Button(60, 40, kCaptions[entry / 2], entry % 2 ? ButtonState::Highlighted : ButtonState::Normal,
                QColor(0xf5, 0xa6, 0x4a));
}

// The first twelve entries repeat four words over three values of Bubble's last argument (entry /
// 4), with the longest word on a wider bubble. Entries 12 to 20 repeat three bid words over three
// values of (entry - 12) / 3, so entry 16 is "20分" with value 1.
QImage BubblePicture(int entry) {
  if (entry < 12) {
    static const std::array<QString, 4> kWords{"轰炸", "炸", "火箭", "我做地主"};
    return Bubble(entry % 4 == 3 ? 96 : 76, 46, kWords[entry % 4], entry / 4);
  }
  static const std::array<QString, 3> kWords{"10分", "20分", "过"};
  return Bubble(70, 46, kWords[(entry - 12) % 3], (entry - 12) / 3);
}

QImage Avatar(int entry) {
  constexpr int kWidth = 85, kHeight = 90;
  // Entries 0 to 9 draw male avatars and 10 to 19 female ones. k gives avatar k of either set the
  // same skin, hair colour, shirt and hairline; only the tile hue base and the female extras
  // differ.
  const bool female = entry >= 10;
  const int k = entry % 10;
  QImage image = Canvas(kWidth, kHeight);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Background tile, hue varying by avatar.
  const QColor tile = QColor::fromHsv((k * 36 + (female ? 300 : 190)) % 360, 90, 200);
  QLinearGradient bg(0, 0, 0, kHeight);
  bg.setColorAt(0, tile.lighter(125));
  bg.setColorAt(1, tile.darker(115));
  p.setBrush(bg);
  p.setPen(QPen(palette::kGoldDeep, 2));
  p.drawRoundedRect(QRectF(1, 1, kWidth - 2, kHeight - 2), 8, 8);
  // The shirt hue steps 67 degrees per avatar, so neighbouring avatars get shirt colours far apart
  // on the wheel.
  const QColor shirt = QColor::fromHsv((k * 67 + 20) % 360, 170, 190);
  const std::array<QColor, 4> skins{QColor(0xf6, 0xd5, 0xb3), QColor(0xe8, 0xbb, 0x92),
                                    QColor(0xd2, 0x9c, 0x70), QColor(0xf2, 0xc8, 0xa0)};
  const QColor skin = skins[k % 4];
  const std::array<QColor, 4> hairs{QColor(0x22, 0x18, 0x10), QColor(0x55, 0x33, 0x1c),
                                    QColor(0x10, 0x10, 0x10), QColor(0x7a, 0x4a, 0x22)};
  // The hair colour changes every second avatar: k = 0 and 1 share the first colour, and k = 6 and
  // 7 share the fourth.
  const QColor hair = hairs[(k / 2) % 4];
  // Shoulders.
  p.setPen(Qt::NoPen);
  p.setBrush(shirt);
  p.drawRoundedRect(QRectF(14, 64, 57, 40), 18, 18);
  // Long hair is painted before the face, so the face ellipse covers its middle and only the sides
  // show.
  if (female) {
    p.setBrush(hair);
    p.drawRoundedRect(QRectF(21, 18, 43, 52), 18, 18);  // long hair behind the face
  }
  p.setBrush(skin);
  p.drawEllipse(QRectF(26, 22, 33, 38));
  p.setBrush(hair);
  // The hair top is drawn after the face. Its outer curve arcs over the head, and its inner curve
  // sets the hairline across the forehead, with a control point that drops by 0, 2 or 4 pixels
  // with k % 3.
  QPainterPath top;
  top.moveTo(24, 40);
  top.cubicTo(22, 14, 63, 14, 61, 40);
  top.cubicTo(55, 28 + k % 3 * 2, 32, 26, 24, 40);
  p.drawPath(top);
  p.setBrush(palette::kCardBlack);
  p.drawEllipse(QPointF(36, 42), 2.2, 2.6);
  p.drawEllipse(QPointF(49, 42), 2.2, 2.6);
  p.setPen(QPen(QColor(0xa0, 0x30, 0x30), 1.6));
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles in sixteenths of a degree: the mouth starts at 200 degrees and sweeps
  // 140, a lower arc that reads as a smile.
  p.drawArc(QRectF(37, 46, 11, 7), 200 * 16, 140 * 16);
  if (female) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((k * 50) % 360, 200, 240));
    p.drawEllipse(QPointF(58, 26), 4, 4);  // hair flower
  }
  return image;
}

QImage ReadyMark(int wealthClass) {
  static const std::array<QColor, 3> kFills{QColor(0x4c, 0xaf, 0x50), QColor(0xe0, 0xa2, 0x1c),
                                            QColor(0xc6, 0x28, 0x28)};
  QImage image = Canvas(54, 34);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // wealthClass indexes the three fills directly and must be 0, 1 or 2; DrawControlPicture passes
  // only those values.
  p.setBrush(kFills[wealthClass]);
  p.setPen(QPen(palette::kPaper, 2));
  p.drawRoundedRect(QRectF(2, 2, 50, 30), 12, 12);
  p.setFont(IndexFont(19));
  p.setPen(palette::kPaper);
  p.drawText(QRectF(2, 2, 50, 30), Qt::AlignCenter, "OK");
  return image;
}

// A round mark with one large character, for the doubling calls made.
QImage CallMark(const QString& word) {
  QImage image = Canvas(52, 52);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The glow's centre sits four pixels above the circle's centre, which lights the upper part of
  // the disc.
  QRadialGradient glow(26, 22, 28);
  glow.setColorAt(0, QColor(0xff, 0x6a, 0x4a));
  glow.setColorAt(1, QColor(0xa0, 0x10, 0x10));
  p.setBrush(glow);
  p.setPen(QPen(palette::kGold, 3));
  p.drawEllipse(QRectF(2, 2, 48, 48));
  DrawFittedText(p, QRectF(6, 6, 40, 40), word, palette::kPaper, 30);
  return image;
}

// Entries 0 to 11 are six call buttons in normal and highlighted pairs, with the give-up button in
// a pale colour. Entries 12 to 17 are the six round marks. From 18 on come pairs of bubbles for
// the first four button words, so entry 21 is the second word's right-seat bubble.
QImage CallPicture(int entry) {
  static const std::array<QString, 6> kButtons{"倒", "拉", "斡", "垒", "地主", "放弃"};
  static const std::array<QString, 6> kMarks{"倒", "拉", "斡", "垒", "贴", "反"};
  if (entry < 12)
    return Button(60, 40, kButtons[entry / 2],
                  entry % 2 ? ButtonState::Highlighted : ButtonState::Normal,
                  entry / 2 == 5 ? QColor(0xc8, 0xd8, 0xe8) : QColor(0xf5, 0x8a, 0x5a));
  if (entry < 18) return CallMark(kMarks[entry - 12]);
  // Call bubbles: for the left seat and for the right seat.
  return Bubble(60, 44, kButtons[(entry - 18) / 2], (entry - 18) % 2 ? 2 : 1);
}

QImage DirectlyLoaded(int id) {
  // k counts from kBlindGrabButtons. Values 0 to 3 are the blind-grab and look buttons in two
  // states, 4 to 7 are the phrase pills, 8 and 9 are the "反" button, and from 10 on come its
  // bubbles, with the seat value alternating between 1 and 2.
  const int k = id - ids::kBlindGrabButtons;
  if (k < 4)
    return Button(60, 40, k < 2 ? "闷抓" : "看牌", k % 2 ? ButtonState::Highlighted : ButtonState::Normal,
                  QColor(0xf5, 0x8a, 0x5a));
  if (k < 8) {
    QImage image = Canvas(57, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Odd pills are gold and even ones pale, and k < 6 takes the first phrase, so k = 5 is the
    // first phrase on gold.
    p.setBrush(k % 2 ? palette::kGold : QColor(0xe8, 0xdc, 0xb8));
    p.setPen(QPen(palette::kInk, 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, 56, 12), 4, 4);
    // The pill is only 13 pixels high: the caption's line must fit inside it.
    DrawFittedText(p, QRectF(4, 1, 49, 11), k < 6 ? "短语1" : "短语2", palette::kInk, 9);
    return image;
  }
  if (k < 10)
    return Button(60, 40, "反", k % 2 ? ButtonState::Highlighted : ButtonState::Normal,
                  QColor(0xf5, 0x8a, 0x5a));
  return Bubble(60, 44, "反", k % 2 ? 2 : 1);
}

}  // namespace

// Each block of ids maps to an entry offset from the block's first id, and the first range that
// contains id wins. An id outside every range returns a null QImage, which DrawPicture in the
// pictures tool reads as a sign to try the form pictures next.
QImage DrawControlPicture(int id) {
  if (id >= ids::kLargeButtons && id < ids::kLargeButtons + 20)
    return RowButton(id - ids::kLargeButtons, 1.0);
  if (id >= ids::kSmallButtons && id < ids::kSmallButtons + 18)
    return RowButton(id - ids::kSmallButtons + 2, 0.78125);
  if (id >= ids::kDialogButtons && id < ids::kDialogButtons + 8) return DialogButton(id - ids::kDialogButtons);
  if (id >= ids::kPlayButtons && id < ids::kPlayButtons + 15) return PlayButton(id - ids::kPlayButtons);
  if (id >= ids::kBidButtons && id < ids::kBidButtons + 6) return BidButton(id - ids::kBidButtons);
  if (id >= ids::kBubbles && id < ids::kBubbles + 21) return BubblePicture(id - ids::kBubbles);
  if (id >= ids::kAvatars && id < ids::kAvatars + 20) return Avatar(id - ids::kAvatars);
  if (id >= ids::kReadyMarks && id < ids::kReadyMarks + 3) return ReadyMark(id - ids::kReadyMarks);
  if (id >= ids::kCallPictures && id < ids::kCallPictures + 26) return CallPicture(id - ids::kCallPictures);
  // This last range is inclusive at its upper end, and DirectlyLoaded takes the absolute id, not
  // an offset.
  if (id >= ids::kBlindGrabButtons && id <= 397) return DirectlyLoaded(id);
  return {};
}

}  // namespace velmora::pictures
