#include <gtest/gtest.h>

#include "client/view/table_layout.h"
#include "client/view/window_layout.h"

namespace velmora::client {
namespace {

struct Laid {
  Scene scene;
  TableView view;
  explicit Laid(ScreenSize screen) {
    view.geometry = FitWindowToScreen(scene, screen);
    PlaceUnframedWindowButtons(scene, view.geometry);
    view.pictures = BuildPictureTables(view.geometry.layoutScale);
    LayoutTable(scene, view.pictures, view.geometry);
    LayoutDialogs(scene, view.pictures, view.geometry);
  }
  const Form& form(const char* name) { return scene.form(name); }
};

constexpr const char* kDialogs[] = {"frmExit", "frmOtherExit", "frmReconnect", "Talk", "huifu", "Score",
                                    "Hero", "Information", "VosSet", "frmSelect", "ChuPai"};

TEST(DialogLayout, EveryDialogHasASizeABackgroundAndStaysOnTheWindow) {
  for (ScreenSize screen : {ScreenSize{800, 600}, ScreenSize{1024, 768}, ScreenSize{1280, 1024}}) {
    Laid t(screen);
    const Form& main = t.form("MainForm");
    for (const char* name : kDialogs) {
      const Form& f = t.form(name);
      SCOPED_TRACE(std::string(name) + " @" + std::to_string(screen.width));
      EXPECT_GT(f.width, 60);
      EXPECT_GT(f.height, 60);
      EXPECT_NE(f.backgroundPictureId, 0);
      EXPECT_FALSE(f.caption.empty());
      EXPECT_FALSE(f.visible);  // laid out, not shown
      EXPECT_GE(f.left, main.left);
      EXPECT_GE(f.top, main.top);
      EXPECT_LE(f.left + f.width, main.left + main.width);
      EXPECT_LE(f.top + f.height, main.top + main.height);
    }
    // Every control of a dialog lies inside it.
    for (const Control& c : t.scene.controls()) {
      if (c.form == "MainForm") continue;
      const Form& f = t.form(c.form.c_str());
      SCOPED_TRACE(c.form + "." + c.name + "(" + std::to_string(c.index) + ")");
      EXPECT_GT(c.width, 0);
      EXPECT_GT(c.height, 0);
      EXPECT_GE(c.left, 0);
      EXPECT_GE(c.top, 0);
      EXPECT_LE(c.left + c.width, f.width);
      EXPECT_LE(c.top + c.height, f.height);
    }
  }
}

TEST(DialogLayout, PlacesFollowTheirBehaviours) {
  {
    Laid t({1024, 768});
    // The exit and departure dialogs stand in the middle of the table window.
    for (const char* name : {"frmExit", "frmOtherExit", "frmSelect", "ChuPai"}) {
      const Form& f = t.form(name);
      EXPECT_DOUBLE_EQ(f.left + f.width / 2, 512) << name;
      EXPECT_DOUBLE_EQ(f.top + f.height / 2, 384) << name;
    }
    // Chat history: from 0.30 of the window's width and 0.66 of its height.
    EXPECT_DOUBLE_EQ(t.form("Talk").left, 0.30 * 1024);
    EXPECT_DOUBLE_EQ(t.form("Talk").top, 0.66 * 768);
    // Sound settings above the lower right corner, clear of the bottom bar.
    const Form& sound = t.form("VosSet");
    EXPECT_NEAR(sound.left + sound.width, 1024, 20);
    EXPECT_LE(sound.top + sound.height, 768 - 117);
    EXPECT_GT(sound.top + sound.height, 768 - 117 - 20);
    // The phrase lists open upwards from the phrase buttons.
    const Form& phrases = t.form("huifu");
    EXPECT_DOUBLE_EQ(phrases.left, 640);
    EXPECT_DOUBLE_EQ(phrases.top + phrases.height, 654);
  }
  {
    Laid t({800, 600});
    EXPECT_DOUBLE_EQ(t.form("Talk").left, 0.22 * 800);
    EXPECT_DOUBLE_EQ(t.form("Talk").top, 0.60 * 600);
    EXPECT_DOUBLE_EQ(t.form("huifu").top + t.form("huifu").height, 654 * 0.78125);
  }
  {
    // Framed: measured from the table surface inside the frame.
    Laid t({1280, 1024});
    EXPECT_DOUBLE_EQ(t.form("Talk").left, 0.30 * 1040);
    EXPECT_DOUBLE_EQ(t.form("Talk").top, 0.66 * 796);
    EXPECT_DOUBLE_EQ(t.form("frmExit").left + t.form("frmExit").width / 2, 520);
  }
}

TEST(DialogLayout, StackingOfTheDialogs) {
  Laid t({1024, 768});
  EXPECT_TRUE(t.form("frmOtherExit").topmost);
  EXPECT_TRUE(t.form("ChuPai").topmost);
  EXPECT_TRUE(t.form("frmSelect").topmost && t.form("frmSelect").modal);
  for (const char* name : {"frmExit", "Score", "Hero", "VosSet", "Information", "huifu"}) {
    EXPECT_FALSE(t.form(name).modal) << name;
    EXPECT_FALSE(t.form(name).topmost) << name;
  }
}

TEST(WindowButtons, AWindowWithoutFrameStillHasCloseAndMinimise) {
  for (ScreenSize screen : {ScreenSize{800, 600}, ScreenSize{1024, 768}}) {
    Laid t(screen);
    const Control& close = t.scene.main("ImgClose");
    const Control& min = t.scene.main("ImgMin");
    EXPECT_TRUE(close.visible && min.visible) << screen.width;
    EXPECT_FALSE(t.scene.main("ImgClose", 1).visible);
    EXPECT_NE(close.pictureId, 0);
    EXPECT_NE(t.scene.main("ImgMin", 2).pictureId, min.pictureId);  // the highlighted face
    EXPECT_LE(close.left + close.width, screen.width);
    EXPECT_LT(min.left + min.width, close.left);
    EXPECT_LT(close.top + close.height, t.scene.main("imgDinglan").height);
    // Drawn above the table and everything on it.
    EXPECT_GT(close.zOrder, t.scene.main("Pic1").zOrder);
  }
  // A framed window keeps the buttons of its title strip.
  Laid framed({1280, 1024});
  EXPECT_NEAR(framed.scene.main("ImgClose").top, 25.0 / 15, 1e-9);
}

}  // namespace
}  // namespace velmora::client
