// The table presentation installed in a TableClient on the fake platform:
// the load runs the window fitting, picture tables and layout through it.
#include <gtest/gtest.h>

#include <tuple>

#include "client/round/card_pictures.h"
#include "client/view/picture_ids.h"
#include "client/view/table_presentation.h"
#include "fakes/fake_platform.h"

namespace velmora::client {
namespace {

// One launch line serves every test here, so the two clients in DefaultSeams start from the same
// input.
constexpr const char* kLine = "alice$code123$127.0.0.1$8000$Table 1$0$$0$$$";

class PresentationTest : public ::testing::Test {
 protected:
  // The screen must be set before makeClient and the presentation installed before load;
  // advance(100) then moves the fake platform on before any check reads the scene.
  void Launch(ScreenSize screen) {
    fake.window.screen = screen;
    client = fake.makeClient();
    client->setPresentation(presentation);
    client->load(kLine);
    fake.advance(100);
  }
  const Control& At(const char* name, int index = 0) { return client->scene().main(name, index); }

  // Declared before client, so the client is destroyed before the presentation and before the fake
  // platform it was made from.
  fakes::FakePlatform fake;
  TablePresentation presentation;
  std::unique_ptr<TableClient> client;
};

TEST_F(PresentationTest, SmallScreenLoadsSmallPicturesAndScaledLayout) {
  Launch({800, 600});
  ASSERT_FALSE(fake.end.ended());
  // 800x600 gives the small scale, so Operation 0, laid at 400 on the full scale, lands at 400 *
  // 0.78125 = 312.5.
  EXPECT_EQ(client->view().layoutScale, 0.78125);
  EXPECT_EQ(At("AnNiu", 0).pictureId, 150);
  EXPECT_EQ(At("AnNiu", 8).pictureId, 299);
  EXPECT_DOUBLE_EQ(At("Operation").left, 312.5);
  EXPECT_EQ(At("Sysmsg", 0).fontSize, 8);
  EXPECT_EQ(At("Location").fontSize, 10);  // the caption shrinks on small screens
  EXPECT_EQ(At("Sysmsg", 0).lines.back(), "正在连接服务器...");
  // No frame control exists on a small screen, so find returns null rather than a hidden control.
  EXPECT_EQ(client->scene().find("MainForm", "FrameSkin", 0), nullptr);
  EXPECT_EQ(presentation.view().pictures.cardPictures[62], 340);
}

TEST_F(PresentationTest, LargeScreenGetsTheFramedWindow) {
  Launch({1280, 1024});
  EXPECT_EQ(client->view().layoutScale, 1.0);
  const Form& main = client->scene().form("MainForm");
  // The 1280x1024 screen is larger than the table, so the window grows to 1040x796 around the
  // 1024x768 surface and the frame shows.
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
  // Reset puts blindGrabView back to 5 whatever it held, and at scale 1.0 the hand's top is 565.
  EXPECT_EQ(client->round().blindGrabView, 5);
  EXPECT_EQ(client->round().handTop, 565);
}

TEST_F(PresentationTest, PictureWithoutAPictureMinimisesAndRestoresTheLobby) {
  Launch({1024, 768});
  const int restoresBefore = fake.lobby.restores();
  CardRenderer cards = CardsOf(*client);
  // Slot 33 holds no card in the picture tables, so the call fails; the failure minimises the
  // window and restores the lobby once rather than ending the client.
  EXPECT_FALSE(cards.ShowCardPicture(0, 0, 33));
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_EQ(fake.lobby.restores(), restoresBefore + 1);
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(PresentationTest, StartAndChatButtonsShowTheirStates) {
  Launch({800, 600});
  presentation.showStartButton(*client, true);
  // On the small screen the start button flips between 286 and 285, and the chat button shows 284
  // when on.
  EXPECT_EQ(At("AnNiu", 2).pictureId, 286);
  presentation.showStartButton(*client, false);
  EXPECT_EQ(At("AnNiu", 2).pictureId, 285);
  presentation.showChatButton(*client, true);
  EXPECT_EQ(At("AnNiu", 1).pictureId, 284);
}

TEST_F(PresentationTest, PointerAndAdvertEventsReachTheSceneThroughTheClient) {
  Launch({1024, 768});
  client->onPointerMove({"MainForm", "AnNiu", 5}, 0, 0);
  // Hovering AnNiu 5 gives it 163; moving onto Pic1 puts back 162.
  EXPECT_EQ(At("AnNiu", 5).pictureId, 163);
  client->onPointerMove({"MainForm", "Pic1", 0}, 0, 0);
  EXPECT_EQ(At("AnNiu", 5).pictureId, 162);
  // The failure comes first, so the load that follows leaves WebBrowser1 hidden.
  client->onAdvertisementFailed(1);
  client->onAdvertisementLoaded(1);
  EXPECT_FALSE(At("WebBrowser1").visible);
}

// Without a presentation the core fits the window and clears the table with
// the layout's own code, so both agree on every screen.
TEST(DefaultSeams, FitAndResetAgreeWithThePresentation) {
  for (ScreenSize screen : {ScreenSize{800, 600}, ScreenSize{1024, 700}, ScreenSize{1280, 1024}}) {
    SCOPED_TRACE(screen.width);
    // Two separate fake platforms, so the bare client and the presented one share no state.
    fakes::FakePlatform plain, presented;
    plain.window.screen = presented.window.screen = screen;
    auto bare = plain.makeClient();
    auto full = presented.makeClient();
    TablePresentation presentation;
    full->setPresentation(presentation);
    bare->load(kLine);
    full->load(kLine);
    // Both are reset after loading, so the anchors compared below come from the reset code of each
    // path.
    bare->resetTableDisplay();
    full->resetTableDisplay();
    EXPECT_EQ(bare->view().layoutScale, full->view().layoutScale);
    for (const char* form : {"MainForm"}) {
      EXPECT_EQ(bare->scene().form(form).width, full->scene().form(form).width);
      EXPECT_EQ(bare->scene().form(form).height, full->scene().form(form).height);
    }
    const Control& a = bare->scene().main("Pic1");
    const Control& b = full->scene().main("Pic1");
    EXPECT_EQ(std::tie(a.left, a.top, a.width, a.height), std::tie(b.left, b.top, b.width, b.height));
    EXPECT_EQ(bare->round().handTop, full->round().handTop);
    // Each seat's play area and open-hand anchors must agree, not only the first seat's.
    for (int v = 0; v < kSeats; ++v) {
      EXPECT_EQ(bare->round().slots[v].playAreaX, full->round().slots[v].playAreaX);
      EXPECT_EQ(bare->round().slots[v].playAreaY, full->round().slots[v].playAreaY);
      EXPECT_EQ(bare->round().slots[v].openHandY, full->round().slots[v].openHandY);
    }
    EXPECT_EQ(bare->scene().main("cardImage0", 3).width, full->scene().main("cardImage0", 3).width);
  }
}

}  // namespace
}  // namespace velmora::client
