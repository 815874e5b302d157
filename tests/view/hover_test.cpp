/*
 * Drives pointer hover over a table laid out for a 1280 by 1024 screen at picture scale 1, then
 * reads the picture ids, hover flags and visibility left on the controls. Each Move hands a
 * control name and index to PointerMoved with the view and the round, so the round's offered call
 * and grab choice can steer a button's faces. Planted ids such as 4242 show when a move, press or
 * restore left a control untouched. Pic1, imgDilan, the empty name and the frame pieces act as
 * surfaces that restore highlighted buttons.
 */
#include <gtest/gtest.h>

#include "client/view/hover.h"
#include "client/view/table_layout.h"

namespace velmora::client {
namespace {

class HoverTest : public ::testing::Test {
 protected:
  // The window geometry is fitted first and the picture tables built next, since LayoutTable uses
  // both to place the controls hovered below.
  HoverTest() {
    view.geometry = FitWindowToScreen(scene, {1280, 1024});
    view.pictures = BuildPictureTables(1.0);
    LayoutTable(scene, view.pictures, view.geometry);
  }
  void Move(std::string_view name, int index = 0) { PointerMoved(scene, view, round, name, index); }
  Control& At(const char* name, int index = 0) { return scene.main(name, index); }

  Scene scene;
  TableView view;
  RoundState round;
};

TEST_F(HoverTest, HighlightLoadsOncePerEntry) {
  Move("AnNiu", 3);
  EXPECT_EQ(At("AnNiu", 3).pictureId, 159);
  // A second load on re-entering the same button would replace this planted id with 159 again.
  At("AnNiu", 3).pictureId = 4242;  // a second load would overwrite this
  Move("AnNiu", 3);
  EXPECT_EQ(At("AnNiu", 3).pictureId, 4242);
}

TEST_F(HoverTest, TableSurfaceRestoresOnlyHighlightedButtons) {
  Move("Operation", 1);
  Move("imgword2");
  At("AnNiu", 6).pictureId = 4242;  // not highlighted: must be left alone
  // The table surface puts Operation 1 and imgword2 back on their normal faces and clears both
  // flags, while the unhighlighted AnNiu 6 keeps its planted id.
  Move("Pic1");
  EXPECT_EQ(At("Operation", 1).pictureId, 181);
  EXPECT_EQ(At("imgword2").pictureId, 392);
  EXPECT_EQ(At("AnNiu", 6).pictureId, 4242);
  EXPECT_FALSE(view.hover.operation[1] || view.hover.word[1]);
  Move("Operation", 1);
  EXPECT_EQ(At("Operation", 1).pictureId, 182);
  // imgDilan restores a highlighted Operation button just as Pic1 does.
  Move("imgDilan");
  EXPECT_EQ(At("Operation", 1).pictureId, 181);
}

TEST_F(HoverTest, OfferedCallDecidesTheHighlightedPicture) {
  // For offer 2 this button shows 363 highlighted and 362 normal.
  round.offeredCall = 2;  // 拉
  Move("btnCallOption", 0);
  EXPECT_EQ(At("btnCallOption", 0).pictureId, 363);
  Move("Pic1");
  EXPECT_EQ(At("btnCallOption", 0).pictureId, 362);
}

TEST_F(HoverTest, CallOptionFacesFollowTheOffer) {
  struct Case { int offeredCall; bool grab; int index; int normal, highlighted; };
  // With the grab choice open, offer 5 uses 386/387 on button 0 and 388/389 on button 1 instead of
  // 368/369; without it, button 1 shows 184/185 for offers 2 and 6 alike.
  const Case cases[] = {
      {1, false, 0, 360, 361}, {4, false, 0, 366, 367}, {5, false, 0, 368, 369},
      {6, false, 0, 370, 371}, {5, true, 0, 386, 387},  {5, true, 1, 388, 389},
      {2, false, 1, 184, 185},  // every offer but the grab choice: "过" beside it
      {6, false, 1, 184, 185},
  };
  for (const Case& c : cases) {
    round.offeredCall = static_cast<std::int16_t>(c.offeredCall);
    round.grabChoiceOpen = c.grab;
    Move("btnCallOption", c.index);
    EXPECT_EQ(At("btnCallOption", c.index).pictureId, c.highlighted) << c.offeredCall << c.grab << c.index;
    Move("Pic1");
    EXPECT_EQ(At("btnCallOption", c.index).pictureId, c.normal) << c.offeredCall << c.grab << c.index;
  }
}

TEST_F(HoverTest, BidButtonsSwapInTheirSecondPicture) {
  // After layout, each bid button starts on its first face and hover moves it to the second; the
  // fourth shares 184/185 with call option button 1.
  const int faces[4][2] = {{212, 213}, {214, 215}, {216, 217}, {184, 185}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(At("btnJiaofen", i).pictureId, faces[i][0]) << i;
    Move("btnJiaofen", i);
    EXPECT_EQ(At("btnJiaofen", i).pictureId, faces[i][1]) << i;
    Move("Pic1");
    EXPECT_EQ(At("btnJiaofen", i).pictureId, faces[i][0]) << i;
  }
}

TEST_F(HoverTest, DisabledButtonsAndUnknownIndicesStayAsTheyAre) {
  // A disabled button neither loads its highlight nor sets its hover flag.
  At("Operation", 0).enabled = false;
  const int before = At("Operation", 0).pictureId;
  Move("Operation", 0);
  EXPECT_EQ(At("Operation", 0).pictureId, before);
  EXPECT_FALSE(view.hover.operation[0]);
  // AnNiu 9 and Operation -1 name no laid-out control, and find then confirms that the move
  // created no AnNiu 9.
  Move("AnNiu", 9);
  Move("Operation", -1);
  EXPECT_EQ(scene.find("MainForm", "AnNiu", 9), nullptr);
}

TEST_F(HoverTest, WindowButtonsRestoreOncePerHighlight) {
  // Window buttons copy their faces from sibling controls: index 2 while highlighted, index 1 when
  // restored.
  Move("ImgClose");
  EXPECT_EQ(At("ImgClose").pictureId, At("ImgClose", 2).pictureId);
  Move("");  // the bare window
  EXPECT_EQ(At("ImgClose").pictureId, At("ImgClose", 1).pictureId);
  At("ImgMin").pictureId = 4242;
  // The restore already happened, so this second bare-window move copies nothing over ImgMin's
  // planted id.
  Move("");
  EXPECT_EQ(At("ImgMin").pictureId, 4242);
  Move("ImgMin");
  EXPECT_EQ(At("ImgMin").pictureId, At("ImgMin", 2).pictureId);
}

TEST_F(HoverTest, PressAndReleaseSwapTheWindowButtonPictures) {
  // Pressing gives ImgMin its index-2 face and releasing gives its index-1 face; the release
  // counts as the restore, so a later bare-window move leaves the planted id alone.
  WindowButtonPressed(scene, view, "ImgMin", 0, true);
  EXPECT_EQ(At("ImgMin").pictureId, At("ImgMin", 2).pictureId);
  WindowButtonPressed(scene, view, "ImgMin", 0, false);
  EXPECT_EQ(At("ImgMin").pictureId, At("ImgMin", 1).pictureId);
  At("ImgMin").pictureId = 4242;  // already restored: the bare window copies nothing
  Move("");
  EXPECT_EQ(At("ImgMin").pictureId, 4242);

  Scene unframed;  // no frame, no window buttons: a stray press creates none
  // A scene without window buttons: the press must not create ImgClose in it.
  WindowButtonPressed(unframed, view, "ImgClose", 0, true);
  EXPECT_EQ(unframed.find("MainForm", "ImgClose", 0), nullptr);
}

TEST_F(HoverTest, RestoringOneFamilyLeavesTheOthersHighlighted) {
  Move("imgword1");
  Move("AnNiu", 3);
  // Restoring the Word family sets imgword1 back to 390 and clears its flag, but leaves AnNiu 3 on
  // its highlight 159.
  RestoreFamily(scene, view, round, ButtonFamily::Word);
  EXPECT_EQ(At("imgword1").pictureId, 390);
  EXPECT_FALSE(view.hover.word[0]);
  EXPECT_EQ(At("AnNiu", 3).pictureId, 159);
}

TEST_F(HoverTest, FramePiecesCountAsTheBareWindow) {
  // Each frame piece, at the indices used here, restores a highlighted ImgClose or ImgMin as the
  // bare window does and clears the shared flag, so the next button hover highlights again.
  for (const char* frame : {"FrameSkin", "LbMove", "lcaption"}) {
    Move("ImgClose");
    ASSERT_EQ(At("ImgClose").pictureId, At("ImgClose", 2).pictureId);
    Move(frame, frame[0] == 'F' ? 1 : 0);  // off the button, onto the title strip
    EXPECT_EQ(At("ImgClose").pictureId, At("ImgClose", 1).pictureId) << frame;
    Move("ImgMin");  // the shared flag is clear again
    EXPECT_EQ(At("ImgMin").pictureId, At("ImgMin", 2).pictureId) << frame;
    Move(frame, 2);
    EXPECT_EQ(At("ImgMin").pictureId, At("ImgMin", 1).pictureId) << frame;
  }
}

TEST_F(HoverTest, InfoPanelHidesOverTheBars) {
  scene.form("Information").visible = true;
  // The Information form hides when the pointer reaches imgDinglan or imgDilan, and stays as it is
  // over AnNiu 1.
  Move("imgDinglan");
  EXPECT_FALSE(scene.form("Information").visible);
  scene.form("Information").visible = true;
  Move("AnNiu", 1);
  EXPECT_TRUE(scene.form("Information").visible);
  Move("imgDilan");
  EXPECT_FALSE(scene.form("Information").visible);
}

}  // namespace
}  // namespace velmora::client
