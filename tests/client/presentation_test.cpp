// The load with the table's real presentation installed, at both screen sizes.
#include "client/view/picture_ids.h"
#include "client/view/table_presentation.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

struct ScreenCase {
  int width, height;
  double scale;
  double captionFont;  // the layout's design size, or 10 on small screens
};

class LoadWithPresentation : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(LoadWithPresentation, LaysOutTheTableAndShowsTheConnectingLine) {
  const ScreenCase c = GetParam();
  FakePlatform fake;
  fake.window.screen = {c.width, c.height};
  client::TablePresentation presentation;
  auto cl = fake.makeClient();
  cl->setPresentation(presentation);
  cl->load(kAliceLine);
  fake.advance(300);
  EXPECT_DOUBLE_EQ(cl->view().layoutScale, c.scale);
  const auto& sysmsg = cl->scene().main("Sysmsg", 0);
  EXPECT_TRUE(sysmsg.visible);
  EXPECT_EQ(sysmsg.lines, std::vector<std::string>{"正在连接服务器..."});
  const auto& location = cl->scene().main("Location");
  EXPECT_EQ(location.caption, "Table 1");
  EXPECT_DOUBLE_EQ(location.fontSize, c.captionFont);
  EXPECT_EQ(fake.socket.packetsWritten(), 1u);
  EXPECT_FALSE(fake.end.ended());
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadWithPresentation,
                         ::testing::Values(ScreenCase{1024, 768, 1.0, 12}, ScreenCase{800, 600, 0.78125, 10}));

// A logged-in client with the real presentation, driven only through the
// client's entry points, as the Qt window drives it.
class PresentedClient : public ClientTest {
 protected:
  void start(client::ScreenSize screen = {1024, 768}) {
    fake.window.screen = screen;
    client->setPresentation(presentation);
    launch();
  }
  static Packet loginResult(const std::string& first, const std::string& second) {
    Packet ok = serverPacket(18, 1);
    ok[11] = 20;
    wire::writeRawText(ok, {16, 100}, first);
    wire::writeRawText(ok, {166, 50}, second);
    return ok;
  }
  void move(const char* name, int index = 0) { client->onPointerMove({"MainForm", name, index}, 1, 1); }
  const client::Control& at(const char* name, int index = 0) { return client->scene().main(name, index); }

  client::TablePresentation presentation;
};

TEST_F(PresentedClient, AdvertPanesStayHiddenUntilTheirPagesLoad) {
  start();
  receive(loginResult("http://ads.example/a", "https://ads.example/b"));
  ASSERT_EQ(fake.window.adNavigations.size(), 2u);
  EXPECT_EQ(fake.window.adNavigations[0].second, "http://ads.example/a");
  EXPECT_EQ(fake.window.adNavigations[1].first, 2);
  EXPECT_FALSE(at("WebBrowser1").visible);
  EXPECT_FALSE(at("WebBrowser2").visible);

  client->onAdvertisementLoaded(2);
  EXPECT_FALSE(at("WebBrowser1").visible);
  ASSERT_TRUE(at("WebBrowser2").visible);
  EXPECT_EQ(at("WebBrowser2").left, at("imgAd2").left);
  EXPECT_GT(at("WebBrowser2").zOrder, at("imgAd2").zOrder);

  client->onAdvertisementFailed(1);
  client->onAdvertisementLoaded(1);
  EXPECT_FALSE(at("WebBrowser1").visible);
}

// A later login result without a first address leaves the first pane as it
// was; the second pane follows its (empty) address and its place on the top
// bar comes to the front either way.
TEST_F(PresentedClient, ALoginWithoutAddressesKeepsTheFirstPaneAndRaisesTheSecondPlace) {
  start();
  receive(loginResult("http://ads.example/a", "https://ads.example/b"));
  client->onAdvertisementLoaded(1);
  client->onAdvertisementLoaded(2);
  ASSERT_TRUE(at("WebBrowser1").visible);
  const client::Control firstPane = at("WebBrowser1");
  fake.window.adNavigations.clear();

  receive(loginResult("", ""));
  EXPECT_TRUE(fake.window.adNavigations.empty());
  EXPECT_TRUE(at("WebBrowser1").visible);
  EXPECT_EQ(at("WebBrowser1").caption, "http://ads.example/a");
  EXPECT_EQ(at("WebBrowser1").left, firstPane.left);
  EXPECT_EQ(at("WebBrowser1").zOrder, firstPane.zOrder);
  EXPECT_FALSE(at("WebBrowser2").visible);
  EXPECT_TRUE(at("imgAd2").visible);
  for (const client::Control& c : client->scene().controls())
    if (c.form == "MainForm" && c.name != "imgAd2") {
      EXPECT_LT(c.zOrder, at("imgAd2").zOrder) << c.name << c.index;
    }
}

// Only web pages reach the browser; any other address is a failed pane,
// never shown even if a load is reported for it later. No address at all
// leaves the pane hidden without failing it.
TEST_F(PresentedClient, PanesWithoutAWebPageAreNeverNavigatedNorShown) {
  start();
  for (const char* address : {"javascript:alert(1)", "file:///etc/passwd", "http://"}) {
    SCOPED_TRACE(address);
    receive(loginResult("", address));
    EXPECT_TRUE(fake.window.adNavigations.empty());
    client->onAdvertisementLoaded(2);
    EXPECT_FALSE(at("WebBrowser1").visible);
    EXPECT_FALSE(at("WebBrowser2").visible);
    EXPECT_FALSE(presentation.view().adFailed[1]);
    EXPECT_TRUE(presentation.view().adFailed[2]);
  }
}

TEST_F(PresentedClient, PointerMovesHighlightThroughTheClient) {
  start();
  const int normal = at("AnNiu", 5).pictureId;
  move("AnNiu", 5);
  EXPECT_NE(at("AnNiu", 5).pictureId, normal);
  move("Pic1");
  EXPECT_EQ(at("AnNiu", 5).pictureId, normal);
}

TEST_F(PresentedClient, ClosingTheTableClearsThePhraseButtonHighlight) {
  start();
  receive(loginResult("", ""));
  move("imgword1");
  move("imgword2");
  ASSERT_EQ(at("imgword1").pictureId, client::pictures::kPhraseButtons + 1);
  fake.lobbySends(1024);
  ASSERT_FALSE(client->ended());
  EXPECT_EQ(at("imgword1").pictureId, client::pictures::kPhraseButtons);
  EXPECT_EQ(at("imgword2").pictureId, client::pictures::kPhraseButtons + 2);
  move("imgword1");  // the flag went with the picture: the next entry highlights again
  EXPECT_EQ(at("imgword1").pictureId, client::pictures::kPhraseButtons + 1);
}

TEST_F(PresentedClient, WindowButtonsShowTheirPressedPictureWhileHeld) {
  start({1280, 1024});
  using client::pictures::kCloseHighlighted;
  using client::pictures::kCloseNormal;
  client->onLeftButtonDown({"MainForm", "ImgClose", 0}, 1, 1);
  EXPECT_EQ(at("ImgClose").pictureId, kCloseHighlighted);
  client->onLeftButtonUp({"MainForm", "ImgClose", 0});
  EXPECT_EQ(at("ImgClose").pictureId, kCloseNormal);
  move("ImgClose");
  EXPECT_EQ(at("ImgClose").pictureId, kCloseHighlighted);
  client->onLeftButtonUp({"MainForm", "ImgMin", 0});
  EXPECT_EQ(at("ImgMin").pictureId, client::pictures::kMinimiseNormal);
}

}  // namespace
}  // namespace velmora::testing
