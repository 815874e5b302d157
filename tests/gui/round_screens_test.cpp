// Whole rounds on screen: velmora on a desktop (Xvfb and a window manager)
// logged in to the fake server, which sends the round's packets of
// round_packets.h; the test clicks as a player would (xdotool), checks the
// packets the client answers with, and grabs a screenshot of every moment a
// player would look at into build/screenshots/. Every screenshot is also
// checked: the places where the moment's pictures must stand have changed
// from the screen before, so a window that draws nothing fails.
//
// The screen is 1024 x 768, where the table window fills it at its design
// size: a place on the table is the same place on the screen; on the small
// screen (800 x 600) every place scales by 800/1024.
#include <gtest/gtest.h>

#include <initializer_list>

#include "desktop_table.h"
#include "round/round_packets.h"

namespace {

using namespace velmora::gui;
using velmora::testing::Card;
using velmora::testing::Id;
using velmora::testing::Wild;
namespace packets = velmora::testing;
namespace wire = velmora::wire;

// Writing on a white list.
bool Inked(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 3 * 160; }
bool Reddish(QRgb c) { return qRed(c) > 150 && qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60; }

// A card of the own hand at design size: laid out for `laidOut` cards, card
// k stands at this left edge, each card showing a strip 0.22 of its
// 90-pixel width under the next. (The landlord's three new cards are added
// to the right of the dealt 17 until the hand is laid out again.)
QPoint HandCard(int laidOut, int k) {
  const double left = 500 - (0.11 * laidOut + 0.39) * 90 + k * 0.22 * 90;
  return QPoint(static_cast<int>(left) + 8, 640);
}

// Where the table's controls stand at design size.
const QRect kHand(270, 545, 480, 140);
const QRect kLeftFan(30, 96, 200, 100), kRightFan(700, 96, 200, 100);
const QRect kBottomCards(380, 110, 245, 100);
const QRect kActionButtons(450, 472, 130, 36);
const QRect kLeftBubble(8, 280, 80, 50), kRightBubble(936, 280, 80, 50);
const QRect kWildPanel(920, 92, 96, 100);
const QRect kOwnClock(800, 550, 81, 38), kBaseScore(40, 578, 20, 22);
const QRect kOwnPlayArea(340, 400, 320, 110), kRightPlayArea(700, 280, 200, 110);
constexpr QPoint kFelt(500, 330);

QRect Scaled(const QRect& r, double s) {
  return QRect(static_cast<int>(r.left() * s), static_cast<int>(r.top() * s), static_cast<int>(r.width() * s),
               static_cast<int>(r.height() * s));
}

class RoundScreens : public ::testing::Test {
 protected:
  void SetUp() override { begin(1024, 768); }
  void begin(int width, int height, const QString& launchLine = kPlayerLine) {
    if (!DesktopToolsPresent()) GTEST_SKIP() << "Xvfb, openbox or the X tools are missing";
    ASSERT_TRUE(table.start(width, height, launchLine)) << table.failure;
    ASSERT_TRUE(WaitFor([&] { return table.server.packetCount() >= 1; }, 3000));
    answered_ = table.server.packetCount();
    previous_ = shoot(nullptr);
  }

  void send(const wire::Packet& packet) { ASSERT_TRUE(table.server.send(Bytes(packet))); }
  // Lets the client take what was sent and the windows repaint.
  void settle(int ms = 350) { WaitFor([] { return false; }, ms); }
  // The screen now, kept as `name` (nullptr: not kept).
  QImage shoot(const char* name) {
    settle();
    const QString file = name ? Shot(name) : QDir::temp().filePath("velmora-round-screen.png");
    if (!GrabScreen(table.env, file)) return {};
    QImage image(file);
    if (!name) QFile::remove(file);
    return image.convertToFormat(QImage::Format_RGB32);
  }
  // Shoots `name` and checks that every area changed from the screen before.
  QImage expectChanged(const char* name, std::initializer_list<std::pair<const char*, QRect>> areas,
                       double share = 0.15) {
    QImage now = shoot(name);
    EXPECT_FALSE(now.isNull()) << name;
    if (now.isNull()) return now;
    for (const auto& [what, area] : areas)
      EXPECT_GT(ChangedShare(previous_, now, area), share) << name << ": " << what << " did not show";
    previous_ = now;
    return now;
  }
  // The client's packets of `command` written since the last call.
  std::vector<QByteArray> answers(int command, int atLeast = 1) {
    std::vector<QByteArray> found;
    WaitFor([&] {
      found.clear();
      for (int i = answered_; i < table.server.packetCount(); ++i)
        if (table.server.packet(i)[3] == command) found.push_back(table.server.packet(i));
      return static_cast<int>(found.size()) >= atLeast;
    }, 3000);
    answered_ = table.server.packetCount();
    return found;
  }
  void seatTheTable() {
    send(packets::SeatPacket{.ready = true}.build());
    send(packets::SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob", .coins = 56000, .ready = true}
             .build());
    send(packets::SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol", .avatar = "w2", .sex = 0,
                             .coins = 800, .ready = true}
             .build());
  }
  void deal(const std::array<packets::CardValue, 17>& cards) {
    send(packets::DealPacket(cards, Card(9, 1), 4,
                             {Wild(Card(9, 1)), Wild(Card(9, 2)), Wild(Card(9, 4)), Wild(Card(9, 8))}));
  }
  bool velmoraRuns() const { return table.velmora.state() == QProcess::Running; }
  std::string velmoraSaid() { return table.velmora.readAllStandardError().toStdString(); }

  DesktopTable table;
  QImage previous_;
  int answered_ = 0;
};

const std::array<packets::CardValue, 3> kBottom{Id(Card(13, 1), 40), Id(Card(13, 2), 41),
                                                        Id(Card(12, 4), 42)};

// A hand for the play: a wild 9, A Q J 10 8 7, 6 6, 5 5 5, 4 4, 3 3 3. With
// the bottom K K Q it sorts (wild cards first, then high to low) into
// W A K K Q Q J 10 8 7 6 6 5 5 5 4 4 3 3 3.
std::array<packets::CardValue, 17> PlayingHand() {
  return {Id(Wild(Card(9, 1)), 1), Id(Card(14, 1), 2), Id(Card(12, 2), 3), Id(Card(11, 1), 4), Id(Card(10, 1), 5),
          Id(Card(8, 1), 6),       Id(Card(7, 2), 7),  Id(Card(6, 1), 8),  Id(Card(6, 2), 9),  Id(Card(5, 1), 10),
          Id(Card(5, 2), 11),      Id(Card(5, 4), 12), Id(Card(4, 1), 13), Id(Card(4, 2), 14), Id(Card(3, 1), 15),
          Id(Card(3, 2), 16),      Id(Card(3, 4), 17)};
}

TEST_F(RoundScreens, CallingTheLandlordPlayingAndTheScoreSheet) {
  // Seats: names, coins, avatars and ready marks.
  seatTheTable();
  expectChanged("round-1-seats", {{"bob's avatar", QRect(8, 15, 70, 62)},
                                  {"carol's avatar", QRect(693, 15, 70, 62)},
                                  {"bob's ready mark", QRect(64, 285, 46, 24)},
                                  {"carol's ready mark", QRect(914, 285, 46, 24)}});

  // The deal: the hand face down, both fans, the bottom backs.
  deal(PlayingHand());
  expectChanged("round-2-deal",
                {{"the hand", kHand}, {"bob's fan", kLeftFan}, {"carol's fan", kRightFan}, {"the bottom", kBottomCards}});

  // Bob is asked and gives up (his bubble); then the local player is asked:
  // the call buttons and the clock.
  send(packets::Command3(2, 0, 0, 16));
  send(packets::Command3(1, 2, 1, 16));
  expectChanged("round-3-call-buttons-clock-bubble",
                {{"the call buttons", kActionButtons}, {"bob's bubble", kLeftBubble}, {"the clock", kOwnClock}});

  // A click on 叫地主 answers with exactly one packet.
  table.click(QPoint(480, 490));
  const std::vector<QByteArray> calls = answers(3);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][15], 16);

  // The reveal: bottom faces, base score, multiplier, landlord icon, wild cards.
  wire::Packet landlord = packets::Command3(0, 1, 16, 0);
  packets::WriteBottom(landlord, kBottom, 15);
  send(landlord);
  expectChanged("round-4-reveal",
                {{"the bottom faces", kBottomCards}, {"the wild-card panel", kWildPanel}, {"the raised hand", kHand}});

  // The play: the turn opens; the three bottom cards stand raised and are
  // lowered again, then 5 5 5 6 6 is tried: the illegal-play notice.
  send(packets::Relay(1, 1, true));
  settle();
  for (int k : {2, 3, 4}) table.click(HandCard(17, k));
  for (int k : {10, 11, 12, 13, 14}) table.click(HandCard(17, k));
  previous_ = shoot(nullptr);
  table.rightClick(kFelt);
  ASSERT_TRUE(table.waitForDialog("出牌非法", true)) << velmoraSaid();
  const XWindow notice = *table.dialog("出牌非法");
  const QImage noticeShot = expectChanged("play-1-illegal-play-notice", {{"the notice", notice.geometry}});
  EXPECT_GT(Count(noticeShot, notice.geometry, Reddish), 40) << "no warning written in the notice";
  EXPECT_TRUE(answers(7, 0).empty()) << "an illegal play was sent";
  table.click(notice.geometry.center());
  ASSERT_TRUE(table.waitForDialog("出牌非法", false));

  // W 4 5 6 7 reads two ways: the chooser opens; its second row is played.
  for (int k : {10, 11, 12, 13, 14}) table.click(HandCard(17, k));
  for (int k : {0, 9, 10, 12, 15}) table.click(HandCard(17, k));
  previous_ = shoot(nullptr);
  table.rightClick(kFelt);
  ASSERT_TRUE(table.waitForDialog("选择牌型", true)) << velmoraSaid();
  const XWindow chooser = *table.dialog("选择牌型");
  const QImage chooserShot = expectChanged("play-2-reading-chooser", {{"the chooser", chooser.geometry}});
  EXPECT_GT(Count(chooserShot, chooser.geometry.adjusted(20, 30, -20, -20), Dark), 100) << "no readings written";
  table.click(chooser.geometry.topLeft() + QPoint(60, 58 + 26 + 11));  // the second row
  ASSERT_TRUE(table.waitForDialog("选择牌型", false));
  const std::vector<QByteArray> plays = answers(7);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0][17], 5);  // five cards
  EXPECT_EQ(plays[0][18], 3);  // a straight
  EXPECT_EQ(static_cast<unsigned char>(plays[0][40]) >> 4, 8);  // the wild card stands for the 8

  // The trick: the own straight (the server's echo), bob's pass, carol's
  // higher straight with a wild card; bob is to play (his bubble gives way
  // to his clock).
  send(packets::Relay(1, 2, false,
                      {Id(Card(7, 2), 7), Id(Wild(Card(9, 1)), 1) | (8 << 4), Id(Card(6, 2), 9), Id(Card(5, 4), 12),
                       Id(Card(4, 2), 14)},
                      3));
  send(packets::Relay(2, 4, false));
  send(packets::Relay(4, 2, false,
                      {Card(10, 4), Wild(Card(9, 4)) | (9 << 4), Card(8, 4), Card(7, 4), Card(6, 4)}, 3));
  expectChanged("play-3-trick", {{"the own straight", kOwnPlayArea},
                                 {"carol's straight", kRightPlayArea},
                                 {"bob's clock", QRect(0, 235, 81, 38)}});

  // The settlement: the score sheet.
  send(packets::Settlement({packets::SettlementEntry{1, 80, 78}, {2, -40, -40}, {4, -40, -40}}));
  ASSERT_TRUE(table.waitForDialog("战绩板", true)) << velmoraSaid();
  const XWindow sheet = *table.dialog("战绩板");
  const QImage sheetShot = expectChanged("results-1-score-sheet", {{"the sheet", sheet.geometry}});
  EXPECT_GT(Count(sheetShot, sheet.geometry.adjusted(10, 120, -10, -10), Dark), 300) << "the sheet has no lines";
  table.click(sheet.geometry.topLeft() + QPoint(462, 13));
  ASSERT_TRUE(table.waitForDialog("战绩板", false));

  // The history: one round listed; a click on its line shows its sheet.
  table.click(QPoint(648 + 70 + 30, 731 + 15));
  ASSERT_TRUE(table.waitForDialog("英雄榜", true)) << velmoraSaid();
  const XWindow history = *table.dialog("英雄榜");
  const QImage historyShot = expectChanged("results-2-history", {{"the history", history.geometry}});
  const QRect roundsList(history.geometry.topLeft() + QPoint(12, 106), QSize(90, 168));
  EXPECT_GT(Count(historyShot, roundsList.adjusted(2, 2, -2, -2), Inked), 8) << "the round is not listed";
  table.click(roundsList.topLeft() + QPoint(45, 8));
  ASSERT_TRUE(table.waitForDialog("战绩板", true)) << "a click on the round's line showed no sheet";
  expectChanged("results-3-history-round-sheet", {{"the sheet", table.dialog("战绩板")->geometry}});
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

TEST_F(RoundScreens, ScoreBidding) {
  seatTheTable();
  deal(packets::SeventeenCards());
  settle();
  previous_ = shoot(nullptr);
  // Carol bids 10, bob passes: the local player may bid 20, 30 or pass.
  send(packets::Command4(4, 10, 0));
  send(packets::Command4(2, 0, 0));
  expectChanged("bid-1-buttons-clock-bubble",
                {{"the bid buttons", QRect(432, 472, 190, 36)}, {"bob's bubble", kLeftBubble}, {"the clock", kOwnClock}});
  // Under the pointer the 30 button shows its second picture, and only it changes.
  const QRect thirty(350 + 2 * 72 + 2, 472, 56, 36), twenty(350 + 72 + 2, 472, 56, 36);
  table.move(QPoint(350 + 2 * 72 + 30, 490));
  expectChanged("bid-1b-pointer-over-30", {{"the 30 button", thirty}}, 0.05);
  table.move(QPoint(500, 300));
  const QImage away = shoot("bid-1c-pointer-away");
  EXPECT_GT(ChangedShare(previous_, away, thirty), 0.05) << "the 30 button kept its second picture";
  EXPECT_LT(ChangedShare(previous_, away, twenty), 0.01);
  previous_ = away;
  table.click(QPoint(350 + 2 * 72 + 30, 490));  // 30
  const std::vector<QByteArray> bids = answers(3);
  ASSERT_EQ(bids.size(), 1u);
  EXPECT_EQ(bids[0][11], 30);
  wire::Packet landlord = packets::Command4(1, 30, 1);
  packets::WriteBottom(landlord, kBottom, 0);
  send(landlord);
  expectChanged("bid-2-reveal", {{"the bottom faces", kBottomCards}, {"the base score", kBaseScore}});
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

TEST_F(RoundScreens, BlindGrabAndDoublingCalls) {
  seatTheTable();
  deal(packets::SeventeenCards());
  settle();
  previous_ = shoot(nullptr);
  // The grab is offered to the local player: grab blind, or look at the cards.
  send(packets::Command2(1, 0, 0, 96));
  expectChanged("grab-1-offer-clock", {{"the grab buttons", kActionButtons}, {"the clock", kOwnClock}});
  table.click(QPoint(480, 490));
  const std::vector<QByteArray> grabs = answers(2);
  ASSERT_EQ(grabs.size(), 1u);
  EXPECT_EQ(grabs[0][15], 32);
  // Grabbed blind: the landlord's hand and the bottom stay face down.
  wire::Packet landlord = packets::Command2(0, 1, 32, 0);
  packets::WriteBottom(landlord, kBottom, 25);
  send(landlord);
  const QImage reveal = expectChanged("grab-2-reveal-face-down", {{"the base score", kBaseScore}, {"the hand of 20", kHand}});
  EXPECT_LT(ChangedShare(previous_, reveal, kBottomCards), 0.05) << "the bottom turned face up";
  // Carol doubles (her bubble and mark); the local landlord is offered the
  // redouble, and passes.
  send(packets::Command2(0, 4, 2, 0));
  send(packets::Command2(1, 0, 0, 8));
  expectChanged("grab-3-doubling-offer", {{"carol's bubble", kRightBubble},
                                          {"carol's mark", QRect(930, 350, 40, 40)},
                                          {"the call buttons", kActionButtons}});
  table.click(QPoint(550, 490));  // pass
  const std::vector<QByteArray> calls = answers(2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][15], 1);
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

// A watcher of the seat with mask 1: that seat sits at the bottom with a hand
// of backs; its turns show only the clock, and its plays leave the hand and
// lie face up on the bottom play area.
class WatchedRoundScreens : public RoundScreens {
 protected:
  void SetUp() override { begin(1024, 768, kWatcherLine); }
};

TEST_F(WatchedRoundScreens, TheWatchedSeatPlaysAtTheBottom) {
  seatTheTable();
  std::array<packets::CardValue, 17> backs{};
  for (int k = 0; k < 17; ++k) backs[k] = Id(Card(18, 1), k + 1);
  deal(backs);
  expectChanged("watch-1-deal", {{"the watched hand", kHand}, {"bob's fan", kLeftFan}, {"carol's fan", kRightFan}});

  // The watched seat is asked to call: its clock, and no button for the watcher.
  send(packets::Command3(1, 0, 0, 16));
  const QImage asked = expectChanged("watch-2-watched-seat-asked", {{"the clock", kOwnClock}});
  EXPECT_LT(ChangedShare(previous_, asked, kActionButtons), 0.02);

  wire::Packet landlord = packets::Command3(0, 1, 16, 0);
  packets::WriteBottom(landlord, kBottom, 15);
  send(landlord);
  send(packets::Relay(1, 1, true));
  expectChanged("watch-3-reveal", {{"the bottom faces", kBottomCards}});

  // It plays the pair of bottom kings: they leave the hand and lie face up.
  send(packets::Relay(1, 2, false, {kBottom[0], kBottom[1]}, 2));
  const QImage played = expectChanged("watch-4-watched-play", {{"the watched play", kOwnPlayArea}});
  EXPECT_LT(ChangedShare(previous_, played, kActionButtons), 0.02) << "no play buttons for a watcher";
  EXPECT_TRUE(answers(3, 0).empty()) << "the watcher called";
  EXPECT_TRUE(answers(7, 0).empty()) << "the watcher played";
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

// The deal and the settlement on the small screen.
class SmallScreenRound : public RoundScreens {
 protected:
  void SetUp() override { begin(800, 600); }
  static constexpr double s = 800.0 / 1024;
};

TEST_F(SmallScreenRound, DealAndSettlement) {
  seatTheTable();
  deal(PlayingHand());
  expectChanged("small-1-deal", {{"the hand", Scaled(kHand, s)},
                                 {"bob's fan", Scaled(kLeftFan, s)},
                                 {"carol's fan", Scaled(kRightFan, s)},
                                 {"the bottom", Scaled(kBottomCards, s)}});
  wire::Packet landlord = packets::Command3(0, 1, 16, 0);
  packets::WriteBottom(landlord, kBottom, 15);
  send(landlord);
  // The reveal at the small scale: the bottom faces, the wild-card panel and
  // the hand raised with its three new cards.
  expectChanged("small-1b-reveal", {{"the bottom faces", Scaled(kBottomCards, s)},
                                    {"the wild-card panel", Scaled(kWildPanel, s)},
                                    {"the raised hand", Scaled(kHand, s)}});
  send(packets::Settlement({packets::SettlementEntry{1, 80, 78}, {2, -40, -40}, {4, -40, -40}}));
  ASSERT_TRUE(table.waitForDialog("战绩板", true)) << velmoraSaid();
  const XWindow sheet = *table.dialog("战绩板");
  const QImage shot = expectChanged("small-2-settlement", {{"the sheet", sheet.geometry}});
  EXPECT_GT(Count(shot, sheet.geometry.adjusted(10, 120, -10, -10), Dark), 300) << "the sheet has no lines";
  EXPECT_TRUE(velmoraRuns()) << velmoraSaid();
}

}  // namespace
