// velmora --replay on a desktop (Xvfb and a window manager): the record of
// a round played live at a real server, replayed with --quit-at-end
// --speed 4 from the player's seat, shows the deal, the round with every
// hand open and the score sheet, then ends by itself. The screenshots are
// kept in build/screenshots/.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include "../gui/gui_fixtures.h"
#include "../gui/desktop_table.h"
#include "replay_helpers.h"

namespace velmora::testing {
namespace {

using gui::Count;
using gui::Paper;
using gui::Shot;

// The white of a card's face.
bool CardFace(QRgb c) { return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235; }

TEST(ReplayScreensTest, ARealRoundsRecordPlaysToItsSheetWithEveryHandOpen) {
  if (!gui::DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
  auto live = playLiveRound(server::CallingKind::CallLandlord, "rhea");
  ASSERT_TRUE(live.has_value());
  QTemporaryDir folder;
  const QString recordFile = folder.filePath("round.json");
  {
    QFile f(recordFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(live->record.dump(2)));
  }
  const int steps = 1 + static_cast<int>(live->record["calls"].size() + live->record["plays"].size()) + 1;
  const int midStep = 1 + static_cast<int>(live->record["calls"].size() + live->record["plays"].size() / 2);

  gui::Xvfb x;
  ASSERT_TRUE(x.start(1024, 768));
  gui::WindowManager wm;
  ASSERT_TRUE(wm.start(x.display()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VELMORA_PROGRAM_DIR", folder.path());
  env.remove("VELMORA_SCREEN");
  QProcess velmora;
  velmora.setProcessEnvironment(env);
  velmora.start(VELMORA_BIN, {"--replay", recordFile, "--seat", QString::number(live->seat), "--speed", "4",
                              "--quit-at-end"});
  ASSERT_TRUE(velmora.waitForStarted(5000));

  // The replay says on its error output which step it shows.
  QByteArray said;
  auto reached = [&](const QByteArray& line) {
    return gui::WaitFor([&] {
      said += velmora.readAllStandardError();
      return said.contains(line) || velmora.state() != QProcess::Running;
    }, 60000) && said.contains(line);
  };
  auto grab = [&](const char* name) {
    QThread::msleep(120);  // the step is painted
    EXPECT_TRUE(gui::GrabScreen(env, Shot(name))) << name;
    return QImage(Shot(name));
  };

  ASSERT_TRUE(reached("velmora: replay: step 1 / " + QByteArray::number(steps) + "\n")) << said.toStdString();
  const QImage deal = grab("replay-deal");
  ASSERT_TRUE(reached("velmora: replay: step " + QByteArray::number(midStep) + " /")) << said.toStdString();
  const QImage mid = grab("replay-mid-round");
  ASSERT_TRUE(reached("velmora: replay: at the end")) << said.toStdString();
  const QImage sheet = grab("replay-sheet");
  ASSERT_TRUE(velmora.waitForFinished(15000));
  said += velmora.readAllStandardError();
  EXPECT_EQ(velmora.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains("velmora: end: the replay ended")) << said.toStdString();

  // Both opponents' hands lie open at the top left and right of the table,
  // in the deal's shot and half way through.
  for (const QImage* shot : {&deal, &mid}) {
    ASSERT_FALSE(shot->isNull());
    EXPECT_GT(Count(*shot, QRect(80, 90, 330, 200), CardFace), 3000) << "the left opponent's hand";
    EXPECT_GT(Count(*shot, QRect(614, 90, 330, 200), CardFace), 3000) << "the right opponent's hand";
  }
  // The score sheet's paper in the middle of the table.
  ASSERT_FALSE(sheet.isNull());
  EXPECT_GT(Count(sheet, QRect(262, 184, 500, 400), Paper), 40000) << "the score sheet";
}

// A record that does not add up is refused before anything shows: a
// message box names the first problem, and once it is closed the program
// ends with status 1.
TEST(ReplayScreensTest, ABadRecordIsRefusedWithAMessageBoxAndStatusOne) {
  if (!gui::DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
  auto records = botRecords(server::CallingKind::CallLandlord, 0, 1, 11);
  ASSERT_EQ(records.size(), 1u);
  json bad = records[0];
  bad["seats"][1]["hand"][0] = bad["seats"][0]["hand"][0];
  QTemporaryDir folder;
  const QString recordFile = folder.filePath("bad.json");
  {
    QFile f(recordFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(bad.dump()));
  }

  gui::Xvfb x;
  ASSERT_TRUE(x.start(1024, 768));
  gui::WindowManager wm;
  ASSERT_TRUE(wm.start(x.display()));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VELMORA_PROGRAM_DIR", folder.path());
  env.remove("VELMORA_SCREEN");
  QProcess velmora;
  velmora.setProcessEnvironment(env);
  velmora.start(VELMORA_BIN, {"--replay", recordFile, "--quit-at-end"});
  ASSERT_TRUE(velmora.waitForStarted(5000));

  // The box is on the screen, and the program waits on it.
  QByteArray said;
  std::optional<gui::XWindow> box;
  ASSERT_TRUE(gui::WaitFor([&] {
    said += velmora.readAllStandardError();
    if (velmora.state() != QProcess::Running) return true;
    box = gui::ViewableWindow(wm, QString::fromUtf8("回放"));
    if (!box) QThread::msleep(100);
    return box.has_value();
  }, 30000) && box) << "no message box; the program said: " << said.toStdString();
  EXPECT_TRUE(said.contains("velmora: message box: 回放: 无法回放：")) << said.toStdString();
  EXPECT_TRUE(said.contains("dealt twice")) << "the first problem is named: " << said.toStdString();
  QThread::msleep(200);
  EXPECT_TRUE(gui::GrabScreen(env, Shot("replay-refused")));
  EXPECT_EQ(velmora.state(), QProcess::Running) << "the program waits until the box is closed";

  wm.Run({"xdotool", "windowactivate", "--sync", box->id});
  wm.Run({"xdotool", "key", "--window", box->id, "Return"});
  ASSERT_TRUE(velmora.waitForFinished(15000)) << "the box was closed, yet the program runs on";
  said += velmora.readAllStandardError();
  EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(velmora.exitCode(), 1) << said.toStdString();
  EXPECT_TRUE(said.contains("velmora: replay refused: ")) << said.toStdString();
  EXPECT_TRUE(said.contains("velmora: end: the replay was refused")) << said.toStdString();
  EXPECT_FALSE(said.contains("velmora: replay: step")) << "nothing was shown";
}

}  // namespace
}  // namespace velmora::testing

namespace {

int Grab(int argc, char** argv, const QString& file) {
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 2;
  return screen->grabWindow(0).save(file, "PNG") ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QString(argv[1]) == "--grab") return Grab(argc, argv, QString::fromLocal8Bit(argv[2]));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
