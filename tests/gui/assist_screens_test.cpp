// The player's two helpers on screen: the card counter (记牌, the J key) and
// the auto-play toggle (托管, the T key). velmora runs on a desktop (Xvfb and
// a window manager) at both screen sizes, logged in to the fake server, in a
// round where bob is the landlord and two plays lie on the table; the
// screenshots go to build/screenshots/ and are checked: the panel shows a
// rank and a count in every column, inside the window, and goes away again;
// the toggle changes its picture, auto-play answers the open turn with a
// play, and switched off the button looks as before.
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

// The panel's writing: white rank names, warm yellow counts.
bool White(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }
bool Yellow(QRgb c) { return qRed(c) > 190 && qGreen(c) > 160 && qBlue(c) < 170 && qRed(c) > qBlue(c) + 50; }

struct Screen {
  int width, height;
  const char* name;
};

class AssistScreens : public ::testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
    ASSERT_TRUE(table.start(GetParam().width, GetParam().height)) << table.failure;
    ASSERT_TRUE(WaitFor([&] { return table.server.packetCount() >= 1; }, 3000));
    scale_ = GetParam().width / 1024.0;
  }
  // A rectangle of the table at design size, where it stands on this screen.
  QRect on(int left, int top, int width, int height) const {
    return QRect(int(left * scale_), int(top * scale_), int(width * scale_), int(height * scale_));
  }
  void send(const wire::Packet& packet) { ASSERT_TRUE(table.server.send(Bytes(packet))); }
  QImage shoot(const std::string& name) {
    WaitFor([] { return false; }, 400);
    const std::string full = name + "-" + GetParam().name;
    const QString file = Shot(full.c_str());
    if (!GrabScreen(table.env, file)) return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
  }
  void key(const char* name) { table.x({"xdotool", "key", name}); }
  int packetsOf(int command) {
    int n = 0;
    for (int i = 0; i < table.server.packetCount(); ++i) n += table.server.packet(i)[3] == command;
    return n;
  }

  // Dealt W9 A Q J 10 8 7 6 6 5 5 5 4 4 3 3 3; bob takes the bottom K K Q
  // and leads his two kings, carol answers with a 2 and a wild 9 standing
  // for a 2; the local player is to play. Out of sight, 3 to 2 and the two
  // jokers: 1 2 1 2 3 3 2 3 3 3 2 3 3 1 1.
  void playTwoTricks() {
    send(packets::SeatPacket{.ready = true}.build());
    send(packets::SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob", .coins = 56000, .ready = true}
             .build());
    send(packets::SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol", .avatar = "w2", .sex = 0,
                             .coins = 800, .ready = true}
             .build());
    send(packets::DealPacket(
        {Id(Wild(Card(9, 1)), 1), Id(Card(14, 1), 2), Id(Card(12, 2), 3), Id(Card(11, 1), 4), Id(Card(10, 1), 5),
         Id(Card(8, 1), 6), Id(Card(7, 2), 7), Id(Card(6, 1), 8), Id(Card(6, 2), 9), Id(Card(5, 1), 10),
         Id(Card(5, 2), 11), Id(Card(5, 4), 12), Id(Card(4, 1), 13), Id(Card(4, 2), 14), Id(Card(3, 1), 15),
         Id(Card(3, 2), 16), Id(Card(3, 4), 17)},
        Card(9, 1), 4, {Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))}));
    wire::Packet landlord = packets::Command3(0, 2, 16, 0);
    packets::WriteBottom(landlord, {Id(Card(13, 1), 40), Id(Card(13, 2), 41), Id(Card(12, 4), 42)}, 15);
    send(landlord);
    send(packets::Relay(2, 4, true, {Id(Card(13, 1), 40), Id(Card(13, 2), 41)}, 2));
    send(packets::Relay(4, 1, false, {Id(Card(15, 4), 30), Id(Wild(Card(9, 4)), 31) | (15 << 4)}, 2));
  }

  DesktopTable table;
  double scale_ = 1;
};

// The counter's panel at design size, and its fifteen columns.
constexpr int kPanelLeft = 10, kPanelTop = 492, kPanelWidth = 376, kPanelHeight = 52, kColumnWidth = 24;

TEST_P(AssistScreens, TheCounterShowsEveryRankDuringARoundAndHidesAgain) {
  playTwoTricks();
  const QImage before = shoot("counter-0-off");
  ASSERT_FALSE(before.isNull());
  table.click(on(500, 330, 1, 1).topLeft());  // the felt has the keyboard
  key("j");
  const QImage shown = shoot("counter-1-during-a-round");
  ASSERT_FALSE(shown.isNull());
  const QRect panel = on(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  EXPECT_GT(ChangedShare(before, shown, panel), 0.3) << "the panel did not show";
  for (int column = 0; column < 15; ++column) {
    const QRect rank = on(kPanelLeft + 8 + kColumnWidth * column, kPanelTop + 5, kColumnWidth, 20);
    const QRect count = on(kPanelLeft + 8 + kColumnWidth * column, kPanelTop + 27, kColumnWidth, 20);
    EXPECT_GT(Count(shown, rank, White), 3) << "no rank written in column " << column;
    EXPECT_GT(Count(shown, count, Yellow), 3) << "no count written in column " << column;
  }
  // It stands clear of the hand and of the local player's seat plates.
  EXPECT_LT(ChangedShare(before, shown, on(270, 560, 480, 120)), 0.02) << "the panel covers the hand";

  key("j");
  const QImage hidden = shoot("counter-2-hidden-again");
  EXPECT_LT(ChangedShare(before, hidden, panel), 0.02) << "the panel stayed";
  EXPECT_EQ(table.velmora.state(), QProcess::Running);
}

TEST_P(AssistScreens, TheAutoPlayToggleOnAndOff) {
  playTwoTricks();
  const QImage before = shoot("autoplay-0-off");
  ASSERT_FALSE(before.isNull());
  const int playsBefore = packetsOf(7);
  table.click(on(500, 330, 1, 1).topLeft());
  key("t");
  const QImage onShot = shoot("autoplay-1-on");
  const QRect buttons = on(1024 - 10 - 62 - 8 - 62, 470, 62 * 2 + 8, 40);
  EXPECT_GT(ChangedShare(before, onShot, buttons), 0.05) << "the toggle did not change its picture";
  EXPECT_TRUE(WaitFor([&] { return packetsOf(7) > playsBefore; }, 5000)) << "auto-play did not take the open turn";
  key("t");
  const QImage offShot = shoot("autoplay-2-off-again");
  EXPECT_LT(ChangedShare(before, offShot, buttons), 0.02) << "the toggle did not return to its off picture";
  EXPECT_EQ(table.velmora.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Screens, AssistScreens,
                         ::testing::Values(Screen{1024, 768, "1024x768"}, Screen{800, 600, "800x600"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
