#include "client/view/table_layout.h"

#include <cmath>
#include <utility>

#include "client/view/ad_panes.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

constexpr const char* kMain = "MainForm";
constexpr const char* kTable = "Pic1";

// Design sizes of the elements the table gives no size for: the sizes of
// their pictures, or what their texts need.
constexpr double kLabelWidth = 150, kLabelHeight = 20;
constexpr double kReadyWidth = 54, kReadyHeight = 34;
constexpr double kBubbleWidth = 76, kBubbleHeight = 46;
constexpr double kCallMarkSize = 52;
constexpr double kWildPanelWidth = 100, kWildPanelHeight = 180;
constexpr double kLandlordIconSize = 56;
constexpr double kLocationWidth = 256, kLocationHeight = 24;
// Sysmsg(0) and Sysmsg(1) are one line each, stacked between the bar's top
// row and the chat box: the older line above, the newest below it, as the
// chat history button beside them spans both.
constexpr double kSysmsgHeight = 18;

struct Placer {
  Scene& scene;
  double s;

  Control& at(const char* name, int index, ControlKind kind, double left, double top, double width,
              double height) {
    Control& c = scene.main(name, index);
    c.parent = kTable;
    c.kind = kind;
    c.left = left * s;
    c.top = top * s;
    c.width = width * s;
    c.height = height * s;
    return c;
  }
};

Control& Picture(Control& c, int pictureId, bool visible, bool stretch = false) {
  c.pictureId = pictureId;
  c.visible = visible;
  c.stretch = stretch;
  return c;
}

Control& Text(Control& c, double fontSize, std::uint32_t colour, bool visible = true) {
  c.fontSize = fontSize;
  c.colour = colour;
  c.visible = visible;
  return c;
}

// Button row pictures: AnNiu(0) send, (1) chat, (2) start, and from (3) on
// the row skips the "continue" pair.
int RowButtonEntry(int index) { return index <= 2 ? 2 * index : 2 * (index + 1); }

void PlaceSeats(Placer& p, const PictureTables& pictures) {
  Picture(p.at("Tou", 0, ControlKind::Image, 10, 668, 85, 90), 0, true, true);
  Picture(p.at("Tou", 1, ControlKind::Image, 7, 15, 70, 62), 0, true, true);
  Picture(p.at("Tou", 2, ControlKind::Image, 693, 15, 70, 62), 0, true, true);
  struct LabelRow { double left, top[3]; };
  const LabelRow rows[3] = {{181, {700, 724, 744}}, {165, {15, 40, 64}}, {852, {15, 40, 64}}};
  const char* names[3] = {"Nid", "Cash", "Level"};
  const std::uint32_t colours[3] = {0xFFFFFF, 0xFFD75E, 0xD8F0D0};
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k)
      Text(p.at(names[k], v, ControlKind::Label, rows[v].left, rows[v].top[k], kLabelWidth, kLabelHeight), 9,
           colours[k]);
  const double okLeft[3] = {460, 60, 910}, okTop[3] = {610, 280, 280};
  for (int v = 0; v < 3; ++v)
    Picture(p.at("OK", v, ControlKind::Image, okLeft[v], okTop[v], kReadyWidth, kReadyHeight),
            pictures.readyMarkPictures[0], false, true);
  Picture(p.at("Speak", 1, ControlKind::Image, 8, 280, kBubbleWidth, kBubbleHeight), 0, false, true);
  Picture(p.at("Speak", 2, ControlKind::Image, 936, 280, kBubbleWidth, kBubbleHeight), 0, false, true);
}

void PlaceButtonRow(Placer& p, const PictureTables& pictures) {
  // The send button keeps its large pictures on small screens; there they
  // shrink to the button's place, or they would run off the window's bottom.
  Picture(p.at("AnNiu", 0, ControlKind::Button, 573, 730, 50, 30), pictures.buttonPictures[0], true, p.s < 1);
  for (int i = 1; i <= 8; ++i) {
    const int column = (i - 1) % 4;
    const double top = i <= 4 ? 699 : 699 + 32;
    Picture(p.at("AnNiu", i, ControlKind::Button, 648 + 70 * column, top, 60, 30),
            pictures.buttonPictures[RowButtonEntry(i)], true);
  }
  // The strip ends 4 pixels inside the table's right edge, so its rounded
  // end shows whole.
  Picture(p.at("imgLocation", 0, ControlKind::Image, 632, 654, 1024 - 632 - 4, 39), pictures::kCaptionStrip, true,
          true);
  Text(p.at("Location", 0, ControlKind::Label, 760, 668, kLocationWidth, kLocationHeight), 12, 0xFFE08A);
  // The phrase buttons keep their own pictures: scaled down they could not be read.
  Picture(p.at("imgword1", 0, ControlKind::Button, 640, 659, 57, 13), pictures::kPhraseButtons, true);
  Picture(p.at("imgword2", 0, ControlKind::Button, 640, 675, 57, 13), pictures::kPhraseButtons + 2, true);
}

// The action, bid and call buttons have one picture set for both screens, so
// they stretch to their scaled size; the button row has its own small set.
void PlaceActionButtons(Placer& p, const PictureTables& pictures, const TableGeometry& g) {
  double left = 400;
  for (int i = 0; i <= 4; ++i) {
    const int entry = i <= 2 ? 3 * i : 9 + 2 * (i - 3);
    Picture(p.at("Operation", i, ControlKind::Button, left, 470, 60, 40), pictures.playButtonPictures[entry], false,
            true);
    left += 1.3 * 60;
  }
  // The last action button stands at the table's right edge, under the others.
  Control& last = p.at("Operation", 5, ControlKind::Button, 0, 470 + 40 + 5, 62, 40);
  last.left = g.tableWidth - last.width - 10;
  Picture(last, pictures.playButtonPictures[13], false, true);

  // The bid row (10, 20, 30, 过) shows while the hand tools (排序 first) stand
  // beside it: it ends a gap short of them.
  constexpr double kBidStep = 1.2 * 60, kBidGap = 8;
  const double firstTool = 400 + 3 * 1.3 * 60;
  const double bidLeft = firstTool - kBidGap - 60 - 3 * kBidStep;
  for (int i = 0; i <= 3; ++i) {
    const int picture = i < 3 ? pictures.bidButtonPictures[2 * i] : pictures.playButtonPictures[6];
    Picture(p.at("btnJiaofen", i, ControlKind::Button, bidLeft + kBidStep * i, 470, 60, 40), picture, false, true);
  }
  for (int i = 0; i <= 1; ++i) {
    Picture(p.at("btnCallLandlord", i, ControlKind::Button, 450 + 70 * i, 470, 60, 40),
            pictures.callPictures[8 + 2 * i], false, true);
    Picture(p.at("btnCallOption", i, ControlKind::Button, 450 + 70 * i, 470, 60, 40),
            i == 0 ? pictures.callPictures[0] : pictures.playButtonPictures[6], false, true);
  }
  const double markLeft[3] = {90, 20, 930}, markTop[3] = {550, 350, 350};
  for (int v = 0; v < 3; ++v)
    Picture(p.at("imgCallMark", v, ControlKind::Image, markLeft[v], markTop[v], kCallMarkSize, kCallMarkSize),
            pictures.callPictures[12], false, true);
}

// The player's helpers at the table's right edge, over the last action
// button: the auto-play toggle and the card counter's toggle; the counter's
// panel lies at the left, above the score plates, one column per rank.
void PlaceAssistControls(Placer& p, const TableGeometry& g) {
  Control& counter = p.at("btnCounter", 0, ControlKind::Button, 0, 470, 62, 40);
  counter.left = g.tableWidth - counter.width - 10;
  Picture(counter, pictures::kCounterButton, true, true);
  Control& autoPlay = p.at("btnAutoPlay", 0, ControlKind::Button, 0, 470, 62, 40);
  autoPlay.left = counter.left - autoPlay.width - 8 * p.s;
  Picture(autoPlay, pictures::kAutoPlayButton, true, true);

  // Columns wide enough that a two-figure "10" stays apart from the "J" beside
  // it at both scales; the panel still ends short of the action buttons.
  constexpr double kPanelLeft = 10, kPanelTop = 492, kColumnWidth = 24;
  constexpr int kColumns = 15;  // 3 .. 2, then the two jokers
  Picture(p.at("imgCounter", 0, ControlKind::Image, kPanelLeft, kPanelTop, 8 + kColumns * kColumnWidth + 8, 52),
          pictures::kCounterPanel, false, true);
  const double font = g.layoutScale < 1 ? 8 : 10;
  for (int i = 0; i < kColumns; ++i) {
    const double left = kPanelLeft + 8 + kColumnWidth * i;
    Text(p.at("lblCounterRank", i, ControlKind::Label, left, kPanelTop + 5, kColumnWidth, 20), font, 0xFFFFFF, false);
    Text(p.at("lblCounterCount", i, ControlKind::Label, left, kPanelTop + 27, kColumnWidth, 20), font, 0xFFE08A,
         false);
  }
}

void PlaceCards(Placer& p) {
  for (int i = 0; i < 3; ++i)
    Picture(p.at("imgDipai", i, ControlKind::Image, 380 + 85 * i, 110, 75, 100), 0, false, true);
  for (int i = 0; i < kMaxHand; ++i) {
    Picture(p.at("cardImage0", i, ControlKind::Image, 0, 565, 90, 120), 0, false);
    Picture(p.at("cardImage1", i, ControlKind::Image, 0, 0, 80, 108), 0, false, true);
    Picture(p.at("cardImage2", i, ControlKind::Image, 0, 0, 80, 108), 0, false, true);
  }
  Picture(p.at("imgWildPanel", 0, ControlKind::Image, 920, 92, kWildPanelWidth, kWildPanelHeight),
          pictures::kWildPanel, true, true);
  for (int i = 0; i < 4; ++i) {
    Picture(p.at("imgWildCard", i, ControlKind::Image, 920 + 50 * (i % 2), 92 + 26 + 77 * (i / 2), 50, 75), 0,
            false, true);
    Picture(p.at("imgWildFrame", i, ControlKind::Image, 0, 0, 80, 108), pictures::kWildFrame, false, true);
  }
  Picture(p.at("shanImage", 0, ControlKind::Image, 30, 96, 200, 200), 0, false);
  Picture(p.at("shanImage", 1, ControlKind::Image, 700, 96, 200, 200), 0, false);
}

void PlacePlatesAndMessages(Placer& p, const TableGeometry& g) {
  Picture(p.at("Time_Img", 0, ControlKind::Image, 0, 0, 81, 38), pictures::kClock, false, true);
  Text(p.at("Number", 0, ControlKind::Label, 0, 0, 40, 24), 14, 0xFFE08A, false);
  Picture(p.at("imgDifen", 0, ControlKind::Image, 8, 568, 80, 40), pictures::kBaseScorePlate, true, true);
  Text(p.at("lblDifen", 0, ControlKind::Label, 40, 576, 36, 28), 12, 0xFFFFFF, false);
  Picture(p.at("imgBeishu", 0, ControlKind::Image, 8, 608, 80, 40), pictures::kMultiplierPlate, true, true);
  Text(p.at("lblBeishu", 0, ControlKind::Label, 45, 616, 36, 28), 12, 0xFFFFFF, false);
  Picture(p.at("imgDizhu", 0, ControlKind::Image, 0, 0, kLandlordIconSize, kLandlordIconSize),
          pictures::kLandlordIcon, false, true);

  const double listFont = g.layoutScale < 1 ? 8 : 9;
  Control& older = Text(p.at("Sysmsg", 0, ControlKind::List, 312, 696, 281, kSysmsgHeight), listFont, 0xF4E9C8);
  Control& newest =
      Text(p.at("Sysmsg", 1, ControlKind::List, 312, 696 + kSysmsgHeight, 281, kSysmsgHeight), listFont, 0xF4E9C8);
  older.background = newest.background = 0x16301C;
  Picture(p.at("Lbchat", 0, ControlKind::Image, 594, 695, 25, 33), pictures::kChatHistoryButton, true, true);
  Control& chat = Text(p.at("Chat", 0, ControlKind::TextBox, 312, 732, 250, 33), 10, 0x101010);
  chat.background = 0xFFFDF4;

  Picture(p.at("Bird", 0, ControlKind::Image, 936, 680, 82, 80), pictures::kAdPlace1, true, true);
  Picture(p.at("imgAd2", 0, ControlKind::Image, 360, 8, 300, 75), pictures::kAdPlace2, true, true);
  for (int pane = 1; pane <= 2; ++pane) {
    Control& ad = p.at(PaneName(pane), 0, ControlKind::Browser, 0, 0, pane == 1 ? 78 : 300, pane == 1 ? 76 : 75);
    ad.visible = false;
  }
}

}  // namespace

TableGeometry TableGeometryFor(ScreenSize screen) {
  TableGeometry g;
  g.screen = screen;
  if (screen.height <= 768) {
    g.windowHeight = screen.height;
    g.tableTop = 0;
    g.tableHeight = g.windowHeight;
  } else {
    g.framedHeight = true;
    g.windowHeight = 796;
    g.tableTop = 20;
    g.tableHeight = g.windowHeight - 28;
  }
  if (screen.width <= 1024) {
    g.windowWidth = screen.width;
    g.tableLeft = 0;
    g.tableWidth = g.windowWidth;
  } else {
    g.framedWidth = true;
    g.windowWidth = 1040;
    g.tableLeft = 8;
    g.tableWidth = g.windowWidth - 16;
  }
  g.layoutScale = LayoutScaleFor(screen);
  return g;
}

TableGeometry FitWindowToScreen(Scene& scene, ScreenSize screen) {
  const TableGeometry g = TableGeometryFor(screen);
  Form& main = scene.form(kMain);
  main.left = 0;
  main.top = 0;
  main.width = g.windowWidth;
  main.height = g.windowHeight;
  if (g.framed()) WindowFrameLayout(scene, g);

  // The table backgrounds of the form: Pic2 the table as designed, pic3 and
  // pic4 the two colours the settings dialog offers (pic3 green, the one a
  // client starts with, pic4 blue). They are never shown themselves.
  for (auto [name, picture] : {std::pair{"Pic2", pictures::kTableFelt}, std::pair{"pic3", pictures::kTableFelt},
                               std::pair{"pic4", pictures::kTableFeltBlue}}) {
    Control& background = scene.main(name);
    background.kind = ControlKind::Image;
    Picture(background, picture, false);
  }
  // The table surface: the start-up felt scaled into Pic1.
  Control& table = scene.main(kTable);
  table.kind = ControlKind::Image;
  table.left = g.tableLeft;
  table.top = g.tableTop;
  table.width = g.tableWidth;
  table.height = g.tableHeight;
  Picture(table, scene.main("pic3").pictureId, true, true);

  // The bars: full width, design height times the scale, stretched.
  const double barWidth = g.layoutScale < 1 ? 800 : g.tableWidth;
  Control& top = scene.main("imgDinglan");
  Control& bottom = scene.main("imgDilan");
  for (Control* bar : {&top, &bottom}) {
    bar->parent = kTable;
    bar->kind = ControlKind::Image;
    bar->left = 0;
    bar->width = barWidth;
  }
  top.top = 0;
  top.height = 96 * g.layoutScale;
  bottom.height = 117 * g.layoutScale;
  bottom.top = g.tableHeight - bottom.height;
  Picture(top, pictures::kTopBar, true, true);
  Picture(bottom, pictures::kBottomBar, true, true);
  return g;
}

void WindowFrameLayout(Scene& scene, const TableGeometry& g) {
  const double w = g.windowWidth, h = g.windowHeight;
  struct Piece { int picture; double left, top, width, height; };
  const Piece pieces[8] = {
      {pictures::kFrameTopLeft, 0, 0, 8, 20},      {pictures::kFrameTop, 8, 0, w - 16, 20},
      {pictures::kFrameTopRight, w - 8, 0, 8, 20}, {pictures::kFrameLeft, 0, 20, 8, h - 28},
      {pictures::kFrameRight, w - 8, 20, 8, h - 28}, {pictures::kFrameBottomLeft, 0, h - 8, 8, 8},
      {pictures::kFrameBottom, 8, h - 8, w - 16, 8}, {pictures::kFrameBottomRight, w - 8, h - 8, 8, 8}};
  for (int i = 0; i < 8; ++i) {
    Control& c = scene.main("FrameSkin", i);
    c.kind = ControlKind::Image;
    c.left = pieces[i].left;
    c.top = pieces[i].top;
    c.width = pieces[i].width;
    c.height = pieces[i].height;
    Picture(c, pieces[i].picture, true, true);
  }
  Control& icon = scene.main("ImgIcon");
  icon.left = 3;
  icon.top = 2;
  icon.width = icon.height = 16;  // 240 twips
  Picture(icon, pictures::kWindowIcon, true, true);

  // Element 0 is the visible button; 1 and 2 hold its normal and highlighted pictures.
  const int closeFaces[2] = {pictures::kCloseNormal, pictures::kCloseHighlighted};
  const int minFaces[2] = {pictures::kMinimiseNormal, pictures::kMinimiseHighlighted};
  const double buttonTop = 25.0 / 15, buttonWidth = 17, buttonHeight = 15;
  for (int e = 0; e < 3; ++e) {
    Control& close = scene.main("ImgClose", e);
    Control& min = scene.main("ImgMin", e);
    close.kind = min.kind = ControlKind::Button;
    close.width = min.width = buttonWidth;
    close.height = min.height = buttonHeight;
    close.top = min.top = buttonTop;
    close.left = w - 4 - buttonWidth;
    min.left = close.left - 2 - buttonWidth;
    close.pictureId = e == 2 ? closeFaces[1] : closeFaces[0];
    min.pictureId = e == 2 ? minFaces[1] : minFaces[0];
    close.visible = min.visible = (e == 0);
  }
  scene.bringToFront(scene.main("ImgClose"));
  scene.bringToFront(scene.main("ImgMin"));

  Control& drag = scene.main("LbMove");
  drag.kind = ControlKind::Label;
  drag.left = 290.0 / 15;
  drag.top = 0;
  drag.width = scene.main("ImgMin").left - drag.left - 2;
  drag.height = 20;
  drag.visible = true;
  Control& caption = scene.main("lcaption");
  caption.kind = ControlKind::Label;
  caption.left = drag.left + 4;
  caption.top = 2;
  caption.width = drag.width - 8;
  caption.height = 16;
  caption.fontSize = 9;
  caption.colour = 0xFFE08A;
  const Form& main = scene.form(kMain);
  caption.caption = main.caption.empty() ? "Velmora" : main.caption;
  caption.visible = true;
  // The drag label lies over the caption, so a press anywhere on the title
  // strip starts the window move; it draws nothing itself.
  scene.bringToFront(drag);
}

void LayoutTable(Scene& scene, const PictureTables& pictures, const TableGeometry& g) {
  Placer p{scene, g.layoutScale};
  PlaceSeats(p, pictures);
  PlaceCards(p);
  PlacePlatesAndMessages(p, g);
  PlaceActionButtons(p, pictures, g);
  PlaceButtonRow(p, pictures);
  PlaceAssistControls(p, g);
}

namespace {

std::int16_t Scaled(double design, double s) { return static_cast<std::int16_t>(std::lround(design * s)); }

}  // namespace

void ResetTableDisplay(Scene& scene, RoundState& round, TableView& view) {
  ResetTableDisplay(scene, round, view.geometry.layoutScale);
  view.handSpacing = Scaled(250, view.geometry.layoutScale);
}

void ResetTableDisplay(Scene& scene, RoundState& round, double s) {
  // 1.
  scene.main("Speak", 1).visible = false;
  scene.main("Speak", 2).visible = false;
  scene.form("Talk").visible = false;
  // 2. The anchors the hand and play layouts work from (the hand spacing is
  // the presentation's).
  const double anchors[3][3] = {{500, 400, 0}, {220, 280, 280}, {800, 280, 280}};
  for (int v = 0; v < kSeats; ++v) {
    round.slots[v].playAreaX = Scaled(anchors[v][0], s);
    round.slots[v].playAreaY = Scaled(anchors[v][1], s);
    if (v > 0) round.slots[v].openHandY = Scaled(anchors[v][2], s);
  }
  round.handTop = Scaled(565, s);
  // 3.
  ControlArray* rows[3] = {&scene.mainArray("cardImage0"), &scene.mainArray("cardImage1"),
                           &scene.mainArray("cardImage2")};
  for (int i = 0; i < kMaxHand; ++i) {
    for (ControlArray* row : rows) {
      Control& image = (*row)[i];
      image.pictureId = 0;
      image.visible = false;
    }
    Control& own = (*rows[0])[i];
    own.width = 90 * s;
    own.height = 120 * s;
  }
  // 4. and 5.
  auto hide = [&scene](const char* name, int count) {
    ControlArray& array = scene.mainArray(name);
    for (int i = 0; i < count; ++i) array[i].visible = false;
  };
  hide("imgCallMark", 3);
  hide("btnCallLandlord", 2);
  hide("btnCallOption", 2);
  hide("shanImage", 2);
  hide("imgDipai", 3);
  hide("Operation", 6);
  hide("btnJiaofen", 4);
  for (const char* name : {"lblDifen", "lblBeishu", "Time_Img", "Number", "imgDizhu"}) hide(name, 1);
  // 7.
  round.baseScore = 0;
  // 8.
  hide("imgWildFrame", 4);
  hide("imgWildCard", 4);
  // 9. (The play relay clears its own shown and previous plays.)
  round.bubbleView = 0;
  round.offeredCall = 0;
  round.blindGrabView = 5;
  // 10.
  scene.main("Location").visible = true;
}

}  // namespace velmora::client
