// Shared drawing helpers of the picture generator: one palette, one pair of
// fonts, and the few shapes (plates, buttons, bubbles) every family reuses,
// so the whole set keeps one look.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace velmora::pictures {

namespace palette {
inline const QColor kFelt{0x1f, 0x7a, 0x3a};
inline const QColor kFeltDeep{0x0f, 0x4d, 0x22};
inline const QColor kWood{0x5a, 0x33, 0x1a};
inline const QColor kWoodLight{0x8a, 0x55, 0x2c};
inline const QColor kGold{0xf2, 0xc2, 0x4b};
inline const QColor kGoldDeep{0xc0, 0x8a, 0x1e};
inline const QColor kInk{0x3a, 0x1e, 0x05};
inline const QColor kCardRed{0xc8, 0x10, 0x1e};
inline const QColor kCardBlack{0x14, 0x14, 0x18};
inline const QColor kPaper{0xfd, 0xfb, 0xf4};
inline const QColor kDisabled{0x9a, 0x9a, 0x9a};
}  // namespace palette

enum class ButtonState { Normal, Highlighted, Disabled };

// A transparent ARGB canvas with antialiasing switched on by the painter.
QImage Canvas(int width, int height);
QImage Filled(int width, int height, const QColor& colour);

// CJK captions use the Noto/WenQuanYi family; card indices a bold Latin face.
QFont CaptionFont(double pixelSize, bool bold = true);
QFont IndexFont(double pixelSize);

// Draws `text` centred in `box`, shrinking the font until it fits.
void DrawFittedText(QPainter& p, const QRectF& box, const QString& text, const QColor& colour,
                    double maxPixelSize, bool bold = true);

// A rounded, gradient-filled button with its caption.
QImage Button(int width, int height, const QString& caption, ButtonState state,
              const QColor& face = palette::kGold);

// A speech bubble whose tail points down (view 0), left (1) or right (2).
QImage Bubble(int width, int height, const QString& text, int view,
              const QColor& fill = QColor(0xff, 0xfb, 0xe6));

// A framed plate with a caption, used for score plates and marks.
QImage Plate(int width, int height, const QString& caption, const QColor& fill,
             const QColor& ink);

// Picture families. Each returns a null image for an id it does not draw.
QImage DrawCardPicture(int id);
QImage DrawControlPicture(int id);
QImage DrawFormPicture(int id);

// The game's icon for the desktop, size x size pixels.
QImage DrawAppIcon(int size);

}  // namespace velmora::pictures
