/*
 * Tests the table's layout functions at the full and small scales: fitting the window to the
 * screen, the positions and pictures of the table's controls, the clearing done by
 * ResetTableDisplay, and the advert panes with their address filter. The Laid helper runs the
 * steps so each feeds the next. FitWindowToScreen gives the geometry and scale, and
 * BuildPictureTables uses that scale. LayoutTable needs both, and ResetTableDisplay then sets the
 * round's anchors from the view.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/view/ad_panes.h"
#include "client/view/table_layout.h"

namespace velmora::client {
namespace {

// Holds one scene, view and round state, so a test can inspect them and then re-run any step on
// the same objects.
struct Laid {
  Scene scene;
  TableView view;
  RoundState round;
  explicit Laid(ScreenSize screen) {
    view.geometry = FitWindowToScreen(scene, screen);
    view.pictures = BuildPictureTables(view.geometry.layoutScale);
    LayoutTable(scene, view.pictures, view.geometry);
    ResetTableDisplay(scene, round, view);
  }
  const Control& at(const char* name, int index = 0) { return scene.main(name, index); }
};

// A screen short in either dimension gets the small scale: 1024x700 lacks height and 1000x800
// lacks width, while 1024x768 and 1280x1024 keep 1.0.
TEST(WindowFitting, ScaleNeedsBothDimensions) {
  EXPECT_EQ(LayoutScaleFor({1024, 768}), 1.0);
  EXPECT_EQ(LayoutScaleFor({1280, 1024}), 1.0);
  EXPECT_EQ(LayoutScaleFor({1024, 700}), 0.78125);
  EXPECT_EQ(LayoutScaleFor({1000, 800}), 0.78125);
  EXPECT_EQ(LayoutScaleFor({800, 600}), 0.78125);
}

TEST(WindowFitting, WindowAndTableSurfaceForEachScreen) {
  struct Case { ScreenSize screen; double w, h, left, top, tw, th; bool framed; };
  // The screens wider than 1024 get the framed window, 1040 wide with the table inset at (8, 20).
  // At 1280x700 the height stays 700, and the table keeps top 0 and height 700.
  const Case cases[] = {
      {{1024, 768}, 1024, 768, 0, 0, 1024, 768, false},
      {{800, 600}, 800, 600, 0, 0, 800, 600, false},
      {{1280, 1024}, 1040, 796, 8, 20, 1024, 768, true},
      {{1280, 700}, 1040, 700, 8, 0, 1024, 700, true},
  };
  for (const Case& c : cases) {
    Laid t(c.screen);
    const Form& main = t.scene.form("MainForm");
    EXPECT_EQ(main.width, c.w);
    EXPECT_EQ(main.height, c.h);
    const Control& pic1 = t.at("Pic1");
    EXPECT_EQ(pic1.left, c.left);
    EXPECT_EQ(pic1.top, c.top);
    EXPECT_EQ(pic1.width, c.tw);
    EXPECT_EQ(pic1.height, c.th);
    EXPECT_TRUE(pic1.visible && pic1.stretch && pic1.pictureId != 0);
    const Control* frame = t.scene.find("MainForm", "FrameSkin", 0);
    EXPECT_EQ(frame != nullptr && frame->visible, c.framed) << c.screen.width;
    // The bottom bar sits on the bottom edge of the table surface.
    EXPECT_DOUBLE_EQ(t.at("imgDilan").top + t.at("imgDilan").height, c.th);
  }
}

TEST(WindowFitting, SmallScreenShrinksBarsAndMessageFonts) {
  Laid t({800, 600});
  EXPECT_EQ(t.at("imgDilan").width, 800);
  // 117 * 0.78125 = 91.40625 and 96 * 0.78125 = 75: the bars scale with the layout, while imgDilan
  // still spans the whole 800.
  EXPECT_DOUBLE_EQ(t.at("imgDilan").height, 117 * 0.78125);
  EXPECT_DOUBLE_EQ(t.at("imgDinglan").height, 96 * 0.78125);
  EXPECT_EQ(t.at("Sysmsg", 0).fontSize, 8);
  EXPECT_EQ(t.at("Sysmsg", 1).fontSize, 8);
  EXPECT_EQ(Laid({1024, 768}).at("Sysmsg", 0).fontSize, 9);
}

TEST(WindowFitting, FrameButtonsSitAtTheRightOfTheTitleStrip) {
  Laid t({1280, 1024});
  const Control& close = t.at("ImgClose");
  const Control& min = t.at("ImgMin");
  EXPECT_TRUE(close.visible && min.visible);
  EXPECT_FALSE(t.at("ImgClose", 1).visible);
  // The 0.01 slack lets the minimise button end exactly at the close button's left edge despite
  // floating-point rounding.
  EXPECT_LT(min.left + min.width, close.left + 0.01);
  EXPECT_LE(close.left + close.width, 1040);
  // Title-strip positions are fractions of 15 at scale 1.0: 25/15 for the close button's top and
  // 290/15 for the drag label's left.
  EXPECT_NEAR(close.top, 25.0 / 15, 1e-9);
  EXPECT_NEAR(t.at("LbMove").left, 290.0 / 15, 1e-9);
  EXPECT_GT(close.zOrder, t.at("FrameSkin", 1).zOrder);
  // The drag label lies over the caption, so a press on the caption's text
  // starts the move too.
  EXPECT_GT(t.at("LbMove").zOrder, t.at("lcaption").zOrder);
}

TEST(WindowFitting, SmallScreenKeepsTheBottomRowAndTheCaptionStripInside) {
  for (ScreenSize screen : {ScreenSize{800, 600}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}}) {
    Laid t(screen);
    const Control& strip = t.at("imgLocation");
    // At scale 1.0 the strip ends at 632 + 388 = 1020, and at 0.78125 it ends at 796.875; both are
    // inside the table.
    EXPECT_LT(strip.left + strip.width, t.view.geometry.tableWidth) << screen.width;
  }
  // The send button's large picture shrinks to its place on a small screen.
  Laid small({800, 600});
  const Control& send = small.at("AnNiu", 0);
  EXPECT_TRUE(send.stretch);
  // The stretched send button ends at (730 + 30) * 0.78125 = 593.75, inside the 600-pixel screen.
  EXPECT_LE(send.top + send.height, 600);
  EXPECT_FALSE(Laid({1024, 768}).at("AnNiu", 0).stretch);
}

TEST(TableLayout, ElementsAtBothScales) {
  struct Case { const char* name; int index; double left, top, width, height; };
  // Two places differ from the table's design on purpose:
  // - the bid row starts at 350, not 360: from 360 its last button (过) would
  //   end at 636, over the sort button at 634 that stands beside it while the
  //   players bid; 350 leaves a gap of 8;
  // - the caption strip is 388 wide, not 394: from 632 it would end at 1026,
  //   past the table's right edge, and its rounded end would be cut off.
  const Case cases[] = {
      {"Operation", 0, 400, 470, 60, 40},  {"Operation", 4, 400 + 4 * 78, 470, 60, 40},
      {"btnJiaofen", 3, 350 + 3 * 72, 470, 60, 40}, {"btnCallOption", 1, 520, 470, 60, 40},
      {"AnNiu", 0, 573, 730, 50, 30},     {"AnNiu", 4, 858, 699, 60, 30},
      {"AnNiu", 5, 648, 731, 60, 30},     {"imgDipai", 2, 550, 110, 75, 100},
      {"imgLocation", 0, 632, 654, 388, 39}, {"imgword2", 0, 640, 675, 57, 13},
      {"Tou", 0, 10, 668, 85, 90},        {"Tou", 2, 693, 15, 70, 62},
      {"Sysmsg", 0, 312, 696, 281, 18},   {"Sysmsg", 1, 312, 714, 281, 18},
      {"Chat", 0, 312, 732, 250, 33},     {"Lbchat", 0, 594, 695, 25, 33},
      {"lblBeishu", 0, 45, 616, 36, 28},  {"imgDifen", 0, 8, 568, 80, 40},
      {"Bird", 0, 936, 680, 82, 80},      {"imgAd2", 0, 360, 8, 300, 75},
      {"shanImage", 1, 700, 96, 200, 200}, {"imgCallMark", 2, 930, 350, 52, 52},
  };
  for (double scale : {1.0, 0.78125}) {
    // The full scale uses the framed 1280x1024 screen, yet the expected values carry no frame
    // inset, because every control is placed relative to Pic1.
    Laid t(scale == 1.0 ? ScreenSize{1280, 1024} : ScreenSize{800, 600});
    for (const Case& c : cases) {
      const Control& e = t.at(c.name, c.index);
      EXPECT_DOUBLE_EQ(e.left, c.left * scale) << c.name << c.index << " @" << scale;
      EXPECT_DOUBLE_EQ(e.top, c.top * scale) << c.name << c.index << " @" << scale;
      EXPECT_DOUBLE_EQ(e.width, c.width * scale) << c.name << c.index;
      EXPECT_DOUBLE_EQ(e.height, c.height * scale) << c.name << c.index;
      EXPECT_EQ(e.parent, "Pic1");
    }
  }
  Laid small({800, 600});
  EXPECT_DOUBLE_EQ(small.at("Operation").left, 312.5);
  // 470 * 0.78125 = 367.1875, which the 0.05 tolerance accepts as 367.2.
  EXPECT_NEAR(small.at("Operation").top, 367.2, 0.05);
}

TEST(TableLayout, ButtonsShownTogetherDoNotOverlap) {
  // The calling buttons of every protocol show while the hand tools (排序,
  // 上手, 撤销) stand at the deal's place.
  const char* calling[] = {"btnJiaofen", "btnCallLandlord", "btnCallOption"};
  for (ScreenSize screen : {ScreenSize{1024, 768}, ScreenSize{800, 600}}) {
    Laid t(screen);
    for (const char* name : calling)
      for (int i = 0; i <= 3; ++i) {
        // Only btnJiaofen has indices 2 and 3 checked; the other calling rows are checked at 0 and
        // 1.
        if (std::string_view(name) != "btnJiaofen" && i > 1) continue;
        const Control& button = t.at(name, i);
        for (int tool = 3; tool <= 5; ++tool) {
          const Control& other = t.at("Operation", tool);
          // Two rectangles are apart when one lies wholly beside or above the other; edges that
          // only touch count as apart.
          const bool apart = button.left + button.width <= other.left || other.left + other.width <= button.left ||
                             button.top + button.height <= other.top || other.top + other.height <= button.top;
          EXPECT_TRUE(apart) << name << i << " and Operation" << tool << " at " << screen.width;
        }
      }
  }
}

TEST(TableLayout, LastActionButtonHugsTheRightEdge) {
  Laid large({1024, 768}), small({800, 600});
  // 1024 - 62 - 10 = 952. On the small screen only the width is scaled, so the left is 800 -
  // 48.4375 - 10 = 741.5625.
  EXPECT_DOUBLE_EQ(large.at("Operation", 5).left, 1024 - 62 - 10);
  EXPECT_DOUBLE_EQ(large.at("Operation", 5).top, 515);
  EXPECT_DOUBLE_EQ(small.at("Operation", 5).left, 800 - 62 * 0.78125 - 10);
}

TEST(TableLayout, ButtonsStartWithTheirNormalPictures) {
  Laid large({1024, 768}), small({800, 600});
  EXPECT_EQ(large.at("AnNiu", 0).pictureId, 150);
  EXPECT_EQ(large.at("AnNiu", 1).pictureId, 152);
  EXPECT_EQ(large.at("AnNiu", 2).pictureId, 154);
  EXPECT_EQ(large.at("AnNiu", 3).pictureId, 158);  // settings: the row skips "continue"
  EXPECT_EQ(large.at("AnNiu", 8).pictureId, 168);
  EXPECT_EQ(small.at("AnNiu", 0).pictureId, 150);
  EXPECT_EQ(small.at("AnNiu", 8).pictureId, 299);
  EXPECT_EQ(large.at("Operation", 2).pictureId, 184);
  EXPECT_EQ(large.at("Operation", 5).pictureId, 191);
}

TEST(ResetTableDisplay, ClearsTheTableAndSetsTheAnchors) {
  for (ScreenSize screen : {ScreenSize{1024, 768}, ScreenSize{800, 600}}) {
    Laid t(screen);
    const double s = t.view.geometry.layoutScale;
    const char* cleared[] = {"cardImage0", "cardImage1", "cardImage2", "imgDipai",   "Operation",
                             "btnJiaofen", "btnCallLandlord", "btnCallOption", "Time_Img", "Number",
                             "imgWildCard", "imgWildFrame", "imgCallMark", "shanImage", "lblDifen",
                             "lblBeishu", "imgDizhu", "Speak"};
    // Every control is first forced visible with a non-zero picture, and the round fields and one
    // card width are dirtied, so the checks below can only pass if the reset itself restores them.
    t.scene.forEachControl([](Control& c) {
      c.visible = true;
      c.pictureId = 5;
    });
    t.scene.form("Talk").visible = true;
    t.round.blindGrabView = 1;
    t.round.baseScore = 30;
    t.round.offeredCall = 3;
    t.scene.main("cardImage0", 7).width = 10;
    ResetTableDisplay(t.scene, t.round, t.view);
    for (const Control& c : t.scene.controls()) {
      for (const char* name : cleared) {
        // Speak 0 is left out of the hidden list; the other Speak controls must hide.
        if (c.name == name && !(c.name == "Speak" && c.index == 0)) {
          EXPECT_FALSE(c.visible) << c.name << "(" << c.index << ")";
        }
      }
    }
    EXPECT_EQ(t.at("cardImage1", 19).pictureId, 0);
    // The card width comes back to 90 scaled: 90 at 1.0 and 70.3125 on the small screen.
    EXPECT_DOUBLE_EQ(t.at("cardImage0", 7).width, 90 * s);
    EXPECT_TRUE(t.at("Location").visible);
    EXPECT_TRUE(t.at("AnNiu", 2).visible);
    EXPECT_FALSE(t.scene.form("Talk").visible);
    EXPECT_EQ(t.round.blindGrabView, 5);
    EXPECT_EQ(t.round.baseScore, 0);
    EXPECT_EQ(t.round.offeredCall, 0);
    EXPECT_EQ(t.round.bubbleView, 0);
    // Anchors are rounded to whole pixels. On the small screen 565 * 0.78125 = 441.40625 gives
    // 441, and 280 * 0.78125 = 218.75 gives 219 for openHandY.
    EXPECT_EQ(t.round.handTop, std::lround(565 * s));
    EXPECT_EQ(t.round.slots[0].playAreaX, std::lround(500 * s));
    EXPECT_EQ(t.round.slots[2].playAreaX, std::lround(800 * s));
    EXPECT_EQ(t.round.slots[1].openHandY, std::lround(280 * s));
    EXPECT_EQ(t.view.handSpacing, std::lround(250 * s));
  }
}

TEST(AdvertPanes, HiddenUntilLoadedAndForGoodAfterAFailure) {
  Laid t({1024, 768});
  // Both panes start hidden and show only after PageLoaded.
  EXPECT_FALSE(t.at(PaneName(1)).visible);
  EXPECT_FALSE(t.at(PaneName(2)).visible);
  PageLoaded(t.scene, t.view, 1);
  EXPECT_TRUE(t.at(PaneName(1)).visible);
  // The caption strip reaches over the pane's place; the page shows above it.
  EXPECT_GT(t.at(PaneName(1)).zOrder, t.at("imgLocation").zOrder);
  EXPECT_DOUBLE_EQ(t.at(PaneName(1)).left, 938);
  EXPECT_DOUBLE_EQ(t.at(PaneName(1)).top, 682);
  PageFailed(t.scene, t.view, 2);
  // A failure that comes before any load also keeps the pane hidden when the page later loads.
  PageLoaded(t.scene, t.view, 2);
  EXPECT_FALSE(t.at(PaneName(2)).visible);
  PageFailed(t.scene, t.view, 1);
  EXPECT_FALSE(t.at(PaneName(1)).visible);
  PageLoaded(t.scene, t.view, 1);
  EXPECT_FALSE(t.at(PaneName(1)).visible);
  // A pane number with no pane must be ignored without a crash; nothing is checked after it.
  PageLoaded(t.scene, t.view, 7);  // no such pane
}

TEST(AdvertPanes, OnlyWebPagesAreShown) {
  // Accepted: http or https in any letter case with a host, optionally with a port, path and
  // query. Rejected: other schemes, a missing host, a space in the address, and the empty string.
  for (const char* ok : {"http://ads.example/a.html", "HTTPS://ads.example", "https://127.0.0.1:8080/x?y=1"})
    EXPECT_TRUE(IsAllowedAdvertAddress(ok)) << ok;
  for (const char* bad : {"", "javascript:alert(1)", "file:///etc/passwd", "ftp://x", "http://", "https:///x",
                          "http://a b", "data:text/html,hi", "about:blank"})
    EXPECT_FALSE(IsAllowedAdvertAddress(bad)) << bad;
}

}  // namespace
}  // namespace velmora::client
