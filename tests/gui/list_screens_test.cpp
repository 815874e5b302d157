// The table's list boxes and small dialogs on a desktop, as a player uses
// them: a long score sheet scrolled with the wheel, the history of twenty
// rounds scrolled back to the first and opened there, the player information
// dialog, a tool tip, and Enter in the chat box with nothing worth sending.
// The screen is 1024 x 768: the table fills it at its design size.
#include <gtest/gtest.h>

#include "desktop_table.h"
#include "round/round_packets.h"

namespace {

using namespace velmora::gui;
using velmora::testing::Card;
using velmora::testing::Id;
using velmora::testing::Wild;
namespace packets = velmora::testing;
namespace wire = velmora::wire;

bool Inked(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 3 * 160; }

class ListScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
    ASSERT_TRUE(table.start(1024, 768)) << table.failure;
    ASSERT_TRUE(WaitFor([&] { return table.server.packetCount() >= 1; }, 3000));
    send(packets::SeatPacket{.ready = true}.build());
    send(packets::SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob", .coins = 56000, .ready = true}
             .build());
    send(packets::SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol", .avatar = "w2", .sex = 0,
                             .coins = 800, .ready = true}
             .build());
    settle();
  }
  void send(const wire::Packet& packet) { ASSERT_TRUE(table.server.send(Bytes(packet))); }
  void settle(int ms = 400) { WaitFor([] { return false; }, ms); }
  QImage shoot(const char* name) {
    settle();
    const QString file = name ? Shot(name) : QDir::temp().filePath("velmora-list-screen.png");
    if (!GrabScreen(table.env, file)) return {};
    QImage image(file);
    if (!name) QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
  }
  void pointAt(QPoint p) { table.x({"xdotool", "mousemove", QString::number(p.x()), QString::number(p.y())}); }
  // Wheel notches at `p`: up (away from the player) or down.
  void wheel(QPoint p, bool up, int notches) {
    pointAt(p);
    settle(100);
    table.x({"xdotool", "click", "--repeat", QString::number(notches), "--delay", "60", up ? "4" : "5"});
  }
  void type(const char* text) { table.x({"xdotool", "type", "--delay", "40", text}); }
  void key(const char* name) { table.x({"xdotool", "key", name}); }
  std::vector<QByteArray> packetsOf(int command) const {
    std::vector<QByteArray> found;
    for (int i = 0; i < table.server.packetCount(); ++i)
      if (table.server.packet(i)[3] == command) found.push_back(table.server.packet(i));
    return found;
  }
  static QByteArray TextOf(const QByteArray& packet) {
    const QByteArray area = packet.mid(16, 200);
    return area.left(area.indexOf('\0') < 0 ? area.size() : area.indexOf('\0'));
  }
  bool velmoraRuns() const { return table.velmora.state() == QProcess::Running; }
  std::string velmoraSaid() { return table.velmora.readAllStandardError().toStdString(); }

  DesktopTable table;
};

// Where the lists stand in their dialogs.
const QPoint kSheetList(12, 122);   // Score.State(0), 150 x 150
const QPoint kFinalLines(12, 276);  // Score.State(4..6), 460 x 32
const QPoint kRoundList(12, 106);   // Hero.Num, 90 x 168
const QPoint kHistoryButton(648 + 70 + 30, 731 + 15), kChatButton(648 + 30, 699 + 15);

TEST_F(ListScreens, AScoreSheetWithThreeBombsScrollsToItsTaxLine) {
  send(packets::DealPacket(packets::SeventeenCards(), Card(9, 1), 4,
                           {Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))}));
  wire::Packet landlord = packets::Command3(0, 1, 16, 0);
  packets::WriteBottom(landlord, {Id(Card(13, 1), 40), Id(Card(13, 2), 41), Id(Card(12, 4), 42)}, 15);
  send(landlord);
  // Three bombs in the round: bob's four fives, carol's four eights, bob's rocket.
  send(packets::Relay(2, 4, true, {Card(5, 1), Card(5, 2), Card(5, 4), Card(5, 8)}, 11));
  send(packets::Relay(4, 2, false, {Card(8, 1), Card(8, 2), Card(8, 4), Card(8, 8)}, 11));
  send(packets::Relay(2, 4, false, {Card(16, 1), Card(17, 1)}, 12));
  settle();
  // The landlord won every trick (the spring line) and pays the tax.
  wire::Packet settlement =
      packets::Settlement({packets::SettlementEntry{1, 480, 466}, {2, -240, -240}, {4, -240, -240}});
  settlement[182] = 1;
  send(settlement);
  ASSERT_TRUE(table.waitForDialog("战绩板", true)) << velmoraSaid();
  const XWindow sheet = *table.dialog("战绩板");
  const QRect list(sheet.geometry.topLeft() + kSheetList, QSize(150, 150));
  const QImage top = shoot("sheet-1-three-bombs-first-lines");
  ASSERT_FALSE(top.isNull());
  // Lines are written, and the list has a scroll bar: its right strip is
  // not the list's paper.
  EXPECT_GT(Count(top, list.adjusted(4, 2, -20, -2), Inked), 200);
  // The scroll bar's thumb, darker than the paper, in the list's right strip.
  const QRect bar(list.right() - 15, list.top() + 2, 13, list.height() - 4);
  EXPECT_GT(Count(top, bar, [](QRgb c) { return qRed(c) < 200 && qRed(c) > 140 && qBlue(c) < 140; }), 100)
      << "no scroll bar";

  wheel(list.center(), false, 5);
  const QImage scrolled = shoot("sheet-2-scrolled-to-the-tax-line");
  EXPECT_GT(ChangedShare(top, scrolled, list.adjusted(4, 2, -20, -2)), 0.02) << "the wheel did not scroll the sheet";

  // The information dialog over bob's avatar: one set of field names.
  pointAt(QPoint(7 + 35, 15 + 31));
  ASSERT_TRUE(table.waitForDialog("玩家信息", true)) << velmoraSaid();
  const XWindow info = *table.dialog("玩家信息");
  const QImage infoShot = shoot("info-1-one-set-of-names");
  EXPECT_GT(Count(infoShot, info.geometry.adjusted(10, 30, -10, -4), Inked), 300) << "no fields written";
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

TEST_F(ListScreens, TheHistoryOfTwentyRoundsScrollsBackToRoundOneAndOpensIt) {
  QImage firstSheet, lastSheet;
  QRect finals;
  for (int round = 1; round <= 20; ++round) {
    send(packets::Settlement({packets::SettlementEntry{1, 10 * round, 10 * round}, {2, -5 * round, -5 * round},
                              {4, -5 * round, -5 * round}}));
    if (round == 1) {
      ASSERT_TRUE(table.waitForDialog("战绩板", true)) << velmoraSaid();
      finals = QRect(table.dialog("战绩板")->geometry.topLeft() + kFinalLines, QSize(460, 32));
      firstSheet = shoot("history-0-round-1-sheet");
    }
  }
  settle(3000);  // every settlement has been taken
  lastSheet = shoot(nullptr);
  ASSERT_GT(ChangedShare(firstSheet, lastSheet, finals), 0.005) << "rounds 1 and 20 look alike";
  table.click(finals.topLeft() - kFinalLines + QPoint(462, 13));  // the sheet's close picture
  ASSERT_TRUE(table.waitForDialog("战绩板", false));
  table.click(kHistoryButton);
  ASSERT_TRUE(table.waitForDialog("英雄榜", true)) << velmoraSaid();
  const XWindow history = *table.dialog("英雄榜");
  const QRect rounds(history.geometry.topLeft() + kRoundList, QSize(90, 168));
  const QImage newest = shoot("history-1-twenty-rounds");
  ASSERT_FALSE(newest.isNull());

  wheel(rounds.center(), true, 10);
  const QImage oldest = shoot("history-2-scrolled-back-to-round-1");
  EXPECT_GT(ChangedShare(newest, oldest, rounds.adjusted(2, 2, -18, -2)), 0.01) << "the wheel did not scroll";

  // The round list's tool tip, with the pointer resting on it.
  pointAt(rounds.topLeft() + QPoint(40, 60));
  settle(1800);
  const QImage tip = shoot("history-3-tool-tip");
  const QRect belowPointer(rounds.left(), rounds.top() + 60, 300, 50);
  EXPECT_GT(ChangedShare(oldest, tip, belowPointer), 0.05) << "no tool tip";

  table.click(rounds.topLeft() + QPoint(45, 10));  // the first line in view
  ASSERT_TRUE(WaitFor([&] {
    const auto sheet = table.dialog("战绩板");
    return sheet && sheet->geometry.contains(finals.center());
  }, 5000)) << "a click on the first line showed no sheet";
  const QImage opened = shoot("history-4-first-line-opens-round-1");
  EXPECT_LT(ChangedShare(firstSheet, opened, finals), 0.002) << "the sheet is not round 1's";
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

TEST_F(ListScreens, EnterWithNothingWorthSendingLeavesTheBoxAlone) {
  const QPoint box(312 + 125, 732 + 16);
  table.click(box);
  settle();
  // Only spaces: nothing is sent, no notice, and the spaces stay in the box
  // (the next line goes out after them).
  type("   ");
  key("Return");
  settle(1000);  // the send gate opens again
  EXPECT_TRUE(packetsOf(19).empty());
  type("hi");
  key("Return");
  ASSERT_TRUE(WaitFor([&] { return packetsOf(19).size() == 1; }, 3000)) << velmoraSaid();
  EXPECT_TRUE(TextOf(packetsOf(19)[0]).endsWith("   hi")) << TextOf(packetsOf(19)[0]).toStdString();
  EXPECT_EQ(packetsOf(19)[0][11], 0);
  settle(1000);

  // Only the private prefix (a click on bob's avatar): nothing is sent, the
  // prefix stays, and the next line goes to bob alone.
  table.click(QPoint(7 + 35, 15 + 31));
  settle();
  table.click(box);
  key("End");
  key("Return");
  settle(1000);
  EXPECT_EQ(packetsOf(19).size(), 1u);
  type("yo");
  key("Return");
  ASSERT_TRUE(WaitFor([&] { return packetsOf(19).size() == 2; }, 3000)) << velmoraSaid();
  EXPECT_EQ(packetsOf(19)[1][11], 2) << "the private line went to the whole table";
  EXPECT_EQ(TextOf(packetsOf(19)[1]), QByteArray("yo"));

  // The history holds no "too fast" notice: nothing was written to it.
  table.click(kChatButton);
  ASSERT_TRUE(table.waitForDialog("聊天", true)) << velmoraSaid();
  const XWindow talk = *table.dialog("聊天");
  const QImage shot = shoot("chat-1-enter-on-spaces-and-on-the-prefix");
  EXPECT_LT(Count(shot, talk.geometry.adjusted(14, 36, -14, -40), Inked), 20) << "something was written to the history";
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

}  // namespace
