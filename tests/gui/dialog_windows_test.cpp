// The dialogs as windows on a desktop: velmora runs under Xvfb with a window
// manager, and the tests look at the real windows from outside (xdotool,
// xwininfo, xprop) and at screenshots kept in build/screenshots/.
#include <gtest/gtest.h>

#include "desktop_table.h"

namespace {

using namespace velmora::gui;

// Command 22, the end of the game, with its message in double-byte text.
QByteArray GameEnd() {
  QByteArray packet(kPacketSize, '\0');
  packet[3] = 22;
  // "游戏结束，谢谢参与！"
  const QByteArray text = QByteArray::fromHex("d3cecfb7bde1caf8a3acd0bbd0bbb2ced3eba3a1");
  packet.replace(16, text.size(), text);
  return packet;
}

TEST(DialogWindows, GameEndDialogIsSeenWhileTheTableIsMinimised) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
  DesktopTable t;
  ASSERT_TRUE(t.start(1024, 768)) << t.failure;
  WaitFor([] { return false; }, 500);
  ASSERT_TRUE(t.server.send(GameEnd()));

  // The table is not minimised, so the history shows for two seconds of
  // blocking pause first; it must reach the screen before the pause.
  std::optional<XWindow> history;
  ASSERT_TRUE(WaitFor([&] { return (history = t.dialog("英雄榜")).has_value(); }, 4000))
      << "the history dialog never showed during the pause";
  EXPECT_EQ(history->geometry.size(), QSize(480, 320));
  const QString pauseShot = Shot("dialog-history-during-pause");
  ASSERT_TRUE(GrabScreen(t.env, pauseShot));
  const QImage duringPause(pauseShot);
  const QRect historyBody = history->geometry.adjusted(20, 40, -20, -230);
  EXPECT_GT(Count(duringPause, historyBody, Paper), historyBody.width() * historyBody.height() / 3)
      << "the history dialog was mapped but not painted";

  // Then the departure dialog: the table minimised, the dialog above all.
  ASSERT_TRUE(t.waitForDialog("提示", true, 6000)) << t.velmora.readAllStandardError().toStdString();
  ASSERT_TRUE(WaitFor([&] { return !t.table().has_value(); }, 3000)) << "the table window stayed on screen";
  const std::optional<XWindow> departure = t.dialog("提示");
  ASSERT_TRUE(departure.has_value());
  EXPECT_EQ(departure->geometry, QRect(352, 304, 320, 160));  // the middle of the table window
  EXPECT_TRUE(t.x({"xprop", "-id", departure->id, "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE"));
  // Minimised, not closed.
  EXPECT_TRUE(t.tableWindowState().contains("_NET_WM_STATE_HIDDEN"));

  WaitFor([] { return false; }, 300);
  const QString file = Shot("dialog-departure-table-minimised");
  ASSERT_TRUE(GrabScreen(t.env, file));
  const QImage screen(file);
  ASSERT_FALSE(screen.isNull());
  const QRect body = departure->geometry.adjusted(10, 32, -10, -10);
  EXPECT_GT(Count(screen, body, Paper), body.width() * body.height() / 2);
  // The message is written in the label across the dialog's upper half.
  const QRect label = QRect(departure->geometry.topLeft() + QPoint(20, 36), QSize(280, 40));
  EXPECT_GT(Count(screen, label, Dark), 60) << "no text in the departure dialog";
  // Nothing of the table is left on screen.
  EXPECT_EQ(screen.pixel(100, 300) & 0xFFFFFF, 0u);
  EXPECT_EQ(t.velmora.state(), QProcess::Running);
}

}  // namespace

namespace {

// A button of the table's button row on a framed 1280 x 1024 screen: the
// table surface starts at 8, 20 inside the window.
QPoint RowButton(QPoint window, int index) {
  const int column = (index - 1) % 4, top = index <= 4 ? 699 : 731;
  return window + QPoint(8 + 648 + 70 * column + 30, 20 + top + 15);
}

TEST(DialogWindows, DialogsOpenAndCloseAndTheTitleStripMovesTheTable) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
  DesktopTable t;
  ASSERT_TRUE(t.start(1280, 1024)) << t.failure;
  WaitFor([] { return false; }, 500);
  std::optional<XWindow> table = t.table();
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->geometry, QRect(0, 0, 1040, 796));

  struct Case {
    int button;           // in the button row
    const char* caption;  // the dialog window's name
    QSize size;
    QPoint close;         // the control that closes it, on the dialog
    const char* shot;
  };
  const Case cases[] = {
      {8, "退出", {300, 150}, {197, 121}, "dialog-exit"},
      {5, "战绩板", {480, 320}, {462, 13}, "dialog-score"},
      {6, "英雄榜", {480, 320}, {462, 13}, "dialog-history"},
      {3, "音效设置", {260, 200}, {77, 175}, "dialog-sound"},
      {1, "聊天", {340, 228}, {308, 212}, "dialog-chat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    t.click(RowButton(table->geometry.topLeft(), c.button));
    ASSERT_TRUE(t.waitForDialog(c.caption, true));
    const XWindow dialog = *t.dialog(c.caption);
    EXPECT_EQ(dialog.geometry.size(), c.size);
    EXPECT_TRUE(table->geometry.contains(dialog.geometry));
    WaitFor([] { return false; }, 200);
    const QString file = Shot(c.shot);
    ASSERT_TRUE(GrabScreen(t.env, file));
    const QImage screen(file);
    const QRect body = dialog.geometry.adjusted(6, 32, -6, -6);
    EXPECT_GT(Count(screen, body, Paper), body.width() * body.height() / 4) << "the dialog is not drawn";
    t.click(dialog.geometry.topLeft() + c.close);
    EXPECT_TRUE(t.waitForDialog(c.caption, false)) << "the dialog did not close";
  }

  // The painted close button and Esc (on the table) open the exit dialog,
  // in the middle of the table window.
  t.click(QPoint(1040 - 4 - 9, 9));
  ASSERT_TRUE(t.waitForDialog("退出", true));
  EXPECT_EQ(t.dialog("退出")->geometry, QRect(370, 323, 300, 150));
  t.click(QPoint(1040 - 4 - 9, 9));
  ASSERT_TRUE(t.waitForDialog("退出", false));
  t.click(QPoint(500, 400));  // the felt takes the keyboard from the chat box
  t.x({"xdotool", "key", "Escape"});
  ASSERT_TRUE(t.waitForDialog("退出", true));
  t.x({"xdotool", "key", "Escape"});
  ASSERT_TRUE(t.waitForDialog("退出", false));

  // Dragging the title strip moves the table; dialogs open over it where it is now.
  t.x({"xdotool", "mousemove", "300", "10", "mousedown", "1"});
  for (int step = 1; step <= 10; ++step)
    t.x({"xdotool", "mousemove", QString::number(300 + 12 * step), QString::number(10 + 6 * step)});
  t.x({"xdotool", "mouseup", "1"});
  ASSERT_TRUE(WaitFor([&] { return t.table() && t.table()->geometry.topLeft() == QPoint(120, 60); }, 3000))
      << "the table stands at " << (t.table() ? t.table()->geometry.x() : -1) << ","
      << (t.table() ? t.table()->geometry.y() : -1);
  t.click(RowButton(QPoint(120, 60), 8));
  ASSERT_TRUE(t.waitForDialog("退出", true));
  EXPECT_EQ(t.dialog("退出")->geometry, QRect(370 + 120, 323 + 60, 300, 150));
  ASSERT_TRUE(GrabScreen(t.env, Shot("dialog-exit-after-move")));
}

// The table colour toggle of the sound settings: the felt turns blue, and
// back to exactly the felt the table started with.
TEST(DialogWindows, TheTableColourTurnsBlueAndBackToTheStartingFelt) {
  if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
  DesktopTable t;
  ASSERT_TRUE(t.start(1280, 1024)) << t.failure;
  const std::optional<XWindow> table = t.table();
  ASSERT_TRUE(table.has_value());
  const QRect felt(table->geometry.topLeft() + QPoint(120, 160), QSize(500, 300));
  t.click(RowButton(table->geometry.topLeft(), 3));
  ASSERT_TRUE(t.waitForDialog("音效设置", true));
  const QPoint colourToggle = t.dialog("音效设置")->geometry.topLeft() + QPoint(140 + 32, 30 + 3 * 32 + 15);
  WaitFor([] { return false; }, 200);
  ASSERT_TRUE(GrabScreen(t.env, Shot("colour-0-start")));
  const QImage start(Shot("colour-0-start"));

  t.click(colourToggle);
  WaitFor([] { return false; }, 300);
  ASSERT_TRUE(GrabScreen(t.env, Shot("colour-1-blue")));
  const QImage blue(Shot("colour-1-blue"));
  EXPECT_GT(ChangedShare(start, blue, felt), 0.9) << "the felt did not change";
  const QRgb middle = blue.pixel(felt.center());
  EXPECT_GT(qBlue(middle), qGreen(middle)) << "the felt is not blue";

  t.click(colourToggle);
  WaitFor([] { return false; }, 300);
  ASSERT_TRUE(GrabScreen(t.env, Shot("colour-2-green-again")));
  EXPECT_LT(ChangedShare(start, QImage(Shot("colour-2-green-again")), felt), 0.01)
      << "switched back, the felt is not the one the table started with";
}

}  // namespace
