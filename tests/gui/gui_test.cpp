// The table window as a user sees it: velmora runs under its own Xvfb
// server, launched with a fake lobby on the lobby link and logged in to a
// fake game server; the X screen is then grabbed and checked for the laid-out
// table. The screenshots stay in build/screenshots/ for people to look at.
//
// The grab itself runs in a child copy of this program (--grab FILE) that
// connects to the Xvfb display, so no X tool is needed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <set>

#include "gui_fixtures.h"

namespace {

using namespace velmora::gui;

struct ScreenCase {
  int width;
  int height;
  const char* screenOverride;  // VELMORA_SCREEN, or nullptr for the real screen
  const char* name;      // screenshot file name
  const char* testName;  // gtest parameter name
  QRect table;           // where the table surface should stand on the screen
  bool framed;           // drawn inside the skinned window frame
};

class TableWindowGui : public ::testing::TestWithParam<ScreenCase> {};

// Colour checks on the grabbed screen: the table is there, not a blank or
// black picture.
struct ScreenFacts {
  int distinctColours = 0;
  double feltShare = 0;      // greenish pixels in the middle of the table
  double woodShareBottom = 0;  // brownish pixels along the bottom bar
};

bool Greenish(QRgb c) { return qGreen(c) > qRed(c) + 25 && qGreen(c) > qBlue(c) + 10; }
bool Brownish(QRgb c) { return qRed(c) > qBlue(c) + 20 && qRed(c) >= qGreen(c) && qRed(c) > 40; }

ScreenFacts Inspect(const QImage& image, const QRect& table) {
  ScreenFacts facts;
  std::set<QRgb> colours;
  int felt = 0, feltTotal = 0, wood = 0, woodTotal = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y) & 0xF8F8F8);
  for (int y = table.height() * 3 / 10; y < table.height() * 6 / 10; y += 3)
    for (int x = table.width() / 5; x < table.width() * 4 / 5; x += 3, ++feltTotal)
      felt += Greenish(image.pixel(table.left() + x, table.top() + y));
  const int barY = table.top() + table.height() - 6;
  for (int x = 0; x < table.width(); x += 2, ++woodTotal) wood += Brownish(image.pixel(table.left() + x, barY));
  facts.distinctColours = static_cast<int>(colours.size());
  facts.feltShare = feltTotal ? double(felt) / feltTotal : 0;
  facts.woodShareBottom = woodTotal ? double(wood) / woodTotal : 0;
  return facts;
}

TEST_P(TableWindowGui, LoggedInTableFillsTheScreen) {
  const ScreenCase screen = GetParam();
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start(screen.width, screen.height)) << "Xvfb did not start";

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  FakeLobby lobby;
  ASSERT_TRUE(lobby.listen(folder.filePath("lobby")));
  FakeWebServer web;
  ASSERT_TRUE(web.listen());
  FakeServer server;
  ASSERT_TRUE(server.listen());
  server.adAddress1 = web.address("/ad1").toLatin1();
  server.adAddress2 = web.address("/ad2").toLatin1();

  QProcess velmora;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VELMORA_LOBBY_SOCKET", folder.filePath("lobby"));
  env.insert("VELMORA_PROGRAM_DIR", folder.path());
  if (screen.screenOverride) env.insert("VELMORA_SCREEN", screen.screenOverride);
  else env.remove("VELMORA_SCREEN");
  velmora.setProcessEnvironment(env);
  const QString launch = QStringLiteral("alice$code123$127.0.0.1$%1$桌子 8$0$$0$$$").arg(server.port());
  velmora.start(VELMORA_BIN, {launch});
  ASSERT_TRUE(velmora.waitForStarted(5000));

  // Logged in: the server answered and the client told the lobby so.
  ASSERT_TRUE(WaitFor([&] {
    return velmora.state() != QProcess::Running ||
           (server.answered && std::count(lobby.posts.begin(), lobby.posts.end(), 771u) >= 2);
  }, 15000));
  ASSERT_EQ(velmora.state(), QProcess::Running)
      << velmora.readAllStandardError().toStdString();
  EXPECT_EQ(server.login.mid(16, 5), QByteArray("alice"));
  // Both advertisement pages fetched; then let the window paint.
  EXPECT_TRUE(WaitFor([&] { return web.requests >= 2; }, 5000));
  WaitFor([] { return false; }, 600);
  ASSERT_EQ(velmora.state(), QProcess::Running) << velmora.readAllStandardError().toStdString();

  QDir().mkpath(SCREENSHOT_DIR);
  const QString file = QStringLiteral(SCREENSHOT_DIR "/table-%1.png").arg(screen.name);
  QFile::remove(file);
  ASSERT_TRUE(GrabScreen(env, file));

  velmora.terminate();
  if (!velmora.waitForFinished(3000)) velmora.kill();

  const QImage image(file);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), screen.width);
  EXPECT_EQ(image.height(), screen.height);
  const ScreenFacts facts = Inspect(image, screen.table);
  EXPECT_GT(facts.distinctColours, 300) << file.toStdString();
  EXPECT_GT(facts.feltShare, 0.6) << file.toStdString();
  EXPECT_GT(facts.woodShareBottom, 0.3) << file.toStdString();
  // Framed: the title strip above the table is the wooden frame, and the
  // screen outside the 1040 x 796 window stays black.
  // The picture advertisement stands on its place in the top bar (imgAd2 at
  // 360, 8 design pixels).
  const double scale = screen.table.width() / 1024.0;
  const QPoint adCentre(screen.table.left() + int(510 * scale), screen.table.top() + int(45 * scale));
  EXPECT_EQ(image.pixel(adCentre) & 0xFFFFFF, FakeWebServer::kAdColour & 0xFFFFFF) << file.toStdString();
  if (screen.framed) {
    EXPECT_TRUE(Brownish(image.pixel(screen.table.left() + 300, 10))) << file.toStdString();
    EXPECT_EQ(image.pixel(1100, 900) & 0xFFFFFF, 0u) << file.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TableWindowGui,
                         ::testing::Values(ScreenCase{1024, 768, nullptr, "1024x768", "Screen1024x768", {0, 0, 1024, 768}, false},
                                           ScreenCase{800, 600, nullptr, "800x600", "Screen800x600", {0, 0, 800, 600}, false},
                                           ScreenCase{1024, 768, "800x600", "override-800x600", "Override800x600",
                                                      {0, 0, 800, 600}, false},
                                           ScreenCase{1280, 1024, nullptr, "1280x1024-framed", "Screen1280x1024",
                                                      {8, 20, 1024, 768}, true}),
                         [](const auto& info) { return std::string(info.param.testName); });

int Grab(int argc, char** argv, const QString& file) {
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 2;
  const QPixmap shot = screen->grabWindow(0);
  return shot.save(file, "PNG") ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QString(argv[1]) == "--grab") return Grab(argc, argv, QString::fromLocal8Bit(argv[2]));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
