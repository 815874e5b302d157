// The table presentation installed in a TableClient on the fake platform:
// the load runs the window fitting, picture tables and layout through it.
#include <gtest/gtest.h>

#include "client/view/picture_ids.h"
#include "client/view/table_presentation.h"
#include "fakes/fake_platform.h"

namespace velmora::client {
namespace {

constexpr const char* kLine = "alice$code123$127.0.0.1$8000$Table 1$0$$0$$$";

class PresentationTest : public ::testing::Test {
 protected:
  void Launch(ScreenSize screen) {
    fake.window.screen = screen;
    client = fake.makeClient();
    client->setPresentation(presentation);
    client->load(kLine);
    fake.advance(100);
  }
  const Control& At(const char* name, int index = 0) { return client->scene().main(name, index); }

  fakes::FakePlatform fake;
  TablePresentation presentation;
  std::unique_ptr<TableClient> client;
};

TEST_F(PresentationTest, SmallScreenLoadsSmallPicturesAndScaledLayout) {
  Launch({800, 600});
  ASSERT_FALSE(fake.end.ended());
  EXPECT_EQ(client->view().layoutScale, 0.78125);
  EXPECT_EQ(At("AnNiu", 0).pictureId, 150);
  EXPECT_EQ(At("AnNiu", 8).pictureId, 299);
  EXPECT_DOUBLE_EQ(At("Operation").left, 312.5);
  EXPECT_EQ(At("Sysmsg", 0).fontSize, 8);
  EXPECT_EQ(At("Location").fontSize, 10);  // the caption shrinks on small screens
  EXPECT_EQ(At("Sysmsg", 0).lines.back(), "正在连接服务器...");
  EXPECT_EQ(client->scene().find("MainForm", "FrameSkin", 0), nullptr);
  EXPECT_EQ(presentation.view().pictures.cardPictures[62], 340);
}

TEST_F(PresentationTest, LargeScreenGetsTheFramedWindow) {
  Launch({1280, 1024});
  EXPECT_EQ(client->view().layoutScale, 1.0);
  const Form& main = client->scene().form("MainForm");
  EXPECT_EQ(main.width, 1040);
  EXPECT_EQ(main.height, 796);
  EXPECT_TRUE(At("FrameSkin", 7).visible);
  EXPECT_EQ(At("AnNiu", 8).pictureId, 168);
  EXPECT_EQ(presentation.view().pictures.cardPictures[62], 62);
}

TEST_F(PresentationTest, ClientResetClearsThroughThePresentation) {
  Launch({1024, 768});
  auto& scene = client->scene();
  scene.main("Operation", 2).visible = true;
  scene.main("cardImage0", 5).visible = true;
  client->round().blindGrabView = 2;
  client->resetTableDisplay();
  EXPECT_FALSE(At("Operation", 2).visible);
  EXPECT_FALSE(At("cardImage0", 5).visible);
  EXPECT_EQ(client->round().blindGrabView, 5);
  EXPECT_EQ(client->round().handTop, 565);
}

TEST_F(PresentationTest, PictureWithoutAPictureMinimisesAndRestoresTheLobby) {
  Launch({1024, 768});
  const int restoresBefore = fake.lobby.restores();
  CardRenderer cards = presentation.cards(*client);
  EXPECT_FALSE(cards.ShowCardPicture(0, 0, 33));
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_EQ(fake.lobby.restores(), restoresBefore + 1);
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(PresentationTest, StartAndChatButtonsShowTheirStates) {
  Launch({800, 600});
  presentation.showStartButton(*client, true);
  EXPECT_EQ(At("AnNiu", 2).pictureId, 286);
  presentation.showStartButton(*client, false);
  EXPECT_EQ(At("AnNiu", 2).pictureId, 285);
  presentation.showChatButton(*client, true);
  EXPECT_EQ(At("AnNiu", 1).pictureId, 284);
}

TEST_F(PresentationTest, PointerAndAdvertEventsReachTheScene) {
  Launch({1024, 768});
  presentation.pointerMoved(*client, "MainForm", "AnNiu", 5);
  EXPECT_EQ(At("AnNiu", 5).pictureId, 163);
  presentation.pointerMoved(*client, "MainForm", "Pic1", 0);
  EXPECT_EQ(At("AnNiu", 5).pictureId, 162);
  presentation.advertisementFailed(*client, 1);
  presentation.advertisementLoaded(*client, 1);
  EXPECT_FALSE(At("WebBrowser1").visible);
}

}  // namespace
}  // namespace velmora::client
