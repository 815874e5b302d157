// The end of a round: the score sheet line by line, coins and levels, the
// history and the record file, and the next round.
#include <algorithm>
#include <limits>
#include <tuple>

#include "client/results/round_record.h"
#include "client/results/score_lines.h"
#include "client/results/settlement.h"
#include "play_fixture.h"

namespace velmora::testing {
namespace {

using Entry = SettlementEntry;

TEST(ScoreLines, BombLinesAsTheSheetWritesThem) {
  const std::tuple<int, int, bool, const char*> cases[] = {
      {11, 8, false, "  8炸弹：  ×2"}, {11, 8, true, "  8硬炸：  ×4"},   {12, 16, false, "   火箭：  ×2"},
      {12, 16, true, "   火箭：  ×4"}, {10, 5, true, "  5软炸：  ×2"},   {10, 10, true, " 10软炸：  ×2"},
      {10, 14, true, "  A软炸：  ×2"}, {11, 15, false, "  2炸弹：  ×2"}, {10, 16, true, ""}, {9, 5, true, ""}};
  for (auto [type, rank, wild, line] : cases) EXPECT_EQ(client::BombLine(type, rank, wild), line) << type << " " << rank;
}

TEST(ScoreLines, DoublingCallRows) {
  using Rows = std::vector<std::string>;
  EXPECT_EQ(client::CallRows(false, 1, 0), (Rows{"   倒：  ×2", " ", " "}));  // one fewer than the others
  EXPECT_EQ(client::CallRows(false, 2, 2), (Rows{"   倒：  ×2", "   拉：  ×2", "   斡：  ×2", "   垒：  ×2"}));
  EXPECT_EQ(client::CallRows(false, 2, 1), (Rows{"   倒：  ×2", "   拉：  ×2", "   斡：  ×2", " "}));
  EXPECT_EQ(client::CallRows(true, 2, 2), (Rows{" ", "   拉：  ×2", " ", "   垒：  ×2"}));
  EXPECT_EQ(client::CallRows(true, 0, 0), (Rows{" ", " ", " ", " "}));
  EXPECT_TRUE(client::CallRows(true, 3, 3).empty());
  EXPECT_EQ(client::LevelName(1), "第一级");
  EXPECT_EQ(client::LevelName(10), "第十级");
  EXPECT_EQ(client::LevelName(21), "第二十一级");
  EXPECT_EQ(client::LevelName(40), "第四十级");
  EXPECT_EQ(client::LevelName(41), "");
  EXPECT_EQ(client::PadLeft("12", 5), "   12");
  EXPECT_EQ(client::PadLeft("-20金币", 6), " -20金币");  // characters, not bytes
  EXPECT_EQ(client::PadLeft("-300金币", 4), "-300金币");
}

using Settling = PlayTest;

TEST_F(Settling, TheSheetTheCoinsAndTheHistory) {
  landlordWith({Card(10, 1)}, 2);
  receive(Relay(2, 4, false, {Card(8, 1), Card(8, 2), Card(8, 4), Card(8, 8)}, 11));  // a hard bomb
  client->seating().info[1].coins = 100;
  client->seating().info[2].points = 5;
  client->round().winnerView = 0;
  wire::Packet p = Settlement({Entry{1, 80, 78, 5, 2}, Entry{2, -40, -300, 0, 1}, Entry{4, -40, -40, 41, 0}});
  p[182] = 1;  // the landlord won: ×2 with the winner's voice
  receive(p);

  auto state = [&](int list) { return client->scene().control("Score", "State", list).lines; };
  const std::vector<std::string> landlord = state(0);
  ASSERT_GE(landlord.size(), 8u);
  EXPECT_EQ(landlord[0], "本局底分：10金币");
  EXPECT_EQ(landlord[2], "  地主");
  EXPECT_EQ(landlord[3], "  8硬炸：  ×4");
  EXPECT_EQ(landlord[4], "地主打的： ×2");
  EXPECT_EQ(state(1)[2], "  ");
  EXPECT_EQ(client->scene().control("Score", "ID", 0).colour, 0xFF0000u);
  // Landlord code 2: " ", 拉, " ", 垒; bob (code 1, landlord code 2): 倒, 拉, " ", " ".
  EXPECT_NE(std::find(landlord.begin(), landlord.end(), "   垒：  ×2"), landlord.end());
  EXPECT_NE(std::find(landlord.begin(), landlord.end(), "   总分：80金币"), landlord.end());
  EXPECT_NE(std::find(landlord.begin(), landlord.end(), "   扣税：3%"), landlord.end());
  EXPECT_EQ(state(4), std::vector<std::string>{" 最终分：78金币"});
  const std::vector<std::string> bob = state(1);
  EXPECT_NE(std::find(bob.begin(), bob.end(), "   倒：  ×2"), bob.end());
  EXPECT_NE(std::find(bob.begin(), bob.end(), "   封  顶"), bob.end());  // -300 against a round total of -40
  const std::vector<std::string> carol = state(2);
  EXPECT_EQ(std::find(carol.begin(), carol.end(), "   封  顶"), carol.end());

  const auto& info = client->seating().info;
  EXPECT_EQ(info[1].coins, 0);  // 100 - 300, clamped
  EXPECT_EQ(info[1].losses, 1);
  EXPECT_EQ(info[0].wins, 1);
  EXPECT_EQ(info[2].points, 1);  // 5 - 40, held at 1
  EXPECT_EQ(At("Cash", 0).caption, "12423金币");  // 12345 + 78
  EXPECT_EQ(At("Level", 0).caption, "第五级");
  EXPECT_EQ(At("Level", 2).caption, "新手");  // 41 leaves it alone
  EXPECT_EQ(client->scene().control("Hero", "sunScore", 0).caption, "78金币");
  EXPECT_EQ(client->scene().control("Hero", "Grade", 1).lines.back(), "       -300金币");
  EXPECT_EQ(client->scene().control("Hero", "Num").lines.back(), "           1");
  EXPECT_EQ(fake.window.minimiseCalls, 0);
  EXPECT_TRUE(client->scene().form("Score").visible);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys121.wav");
  // The spring: the winner's "09" voice went before, its flourish follows.
  const auto& played = fake.sound.played;
  EXPECT_TRUE(played.size() >= 2 && played[played.size() - 2].ends_with("09.wav")) << played[played.size() - 2];
  fake.advance(600);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys160.wav");
  // Bob's open hand: his 17 cards face up from slot 0.
  EXPECT_TRUE(At("cardImage1", 0).visible);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"请点击【继续】按钮继续游戏！"});
  EXPECT_EQ(At("Number").caption, "15");
  EXPECT_FALSE(client->round().roundInProgress);
}

TEST_F(Settling, GoldBarsEverywhereButTheBaseScore) {
  landlordWith({Card(10, 1)}, 0);
  receive(Settlement({Entry{1, -20, -20}, Entry{2, 10, 9}, Entry{4, 10, 9}}, false));
  auto lines = client->scene().control("Score", "State", 0).lines;
  EXPECT_EQ(lines[0], "本局底分：10金币");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   总分：-20金条"), lines.end());
  EXPECT_EQ(client->scene().control("Score", "State", 4).lines[0], " 最终分：-20金条");
  EXPECT_NE(At("Cash", 1).caption.find("金条"), std::string::npos);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys150.wav");
}

TEST_F(Settling, TheRecordFileBringsBackAPastRoundsSheet) {
  landlordWith({Card(10, 1)}, 0);
  receive(Settlement({Entry{1, 80, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
  // An empty line comes back as a single space; every other line as it was.
  auto first = client->scene().control("Score", "State", 0).lines;
  for (std::string& line : first)
    if (line.empty()) line = " ";
  ASSERT_TRUE(fake.files.exists("info.qx"));
  // A second round with a different sheet, then round 1 again from the history.
  receive(DealPacket(SeventeenCards()));
  receive(Settlement({Entry{1, -20, -20}, Entry{2, 10, 9}, Entry{4, 10, 9}}));
  EXPECT_NE(client->scene().control("Score", "State", 0).lines, first);
  client->onListClick({"Hero", "Num", 0}, 0);
  EXPECT_EQ(client->scene().control("Score", "State", 0).lines, first);
  EXPECT_EQ(client->scene().control("Hero", "Num").lines.size(), 2u);
  // Without the file the chosen round's sheet is empty.
  fake.files.remove("info.qx");
  client->onListClick({"Hero", "Num", 0}, 1);
  EXPECT_TRUE(client->scene().control("Score", "State", 0).lines.empty());
}

TEST_F(Settling, EachSettlementAddsItsOwnSheetToTheRecordAndNoMore) {
  landlordWith({Card(10, 1)}, 0);
  std::vector<std::size_t> written;  // bytes written for each settlement
  std::vector<std::string> firstSheet;
  for (int round = 1; round <= 120; ++round) {
    if (round > 1) receive(DealPacket(SeventeenCards()));
    const std::size_t before = fake.files.bytesWritten;
    receive(Settlement({Entry{1, 80 + round, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
    written.push_back(fake.files.bytesWritten - before);
    if (round == 1) firstSheet = client->scene().control("Score", "State", 0).lines;
  }
  // A rewrite of the whole file would cost more with every round.
  EXPECT_LE(written.back(), written[1] + 64) << "round 120 wrote " << written.back() << " bytes, round 2 " << written[1];
  auto lastSheet = client->scene().control("Score", "State", 0).lines;
  // An empty line comes back as a single space.
  for (auto* sheet : {&firstSheet, &lastSheet})
    for (std::string& line : *sheet)
      if (line.empty()) line = " ";
  client->onListClick({"Hero", "Num", 0}, 0);
  EXPECT_EQ(client->scene().control("Score", "State", 0).lines, firstSheet);
  client->onListClick({"Hero", "Num", 0}, 119);
  EXPECT_EQ(client->scene().control("Score", "State", 0).lines, lastSheet);
  EXPECT_NE(firstSheet, lastSheet);
}

TEST_F(Settling, TheReadyCountdownStartsTheNextRound) {
  landlordWith({Card(10, 1)}, 0);
  receive(Relay(2, 4, false, {Card(10, 2)}, 1));  // bob played, carol is to play: the clock at the right
  const client::Control clock = At("Time_Img"), number = At("Number");
  receive(Settlement({Entry{1, 80, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
  // The ready countdown shows on the clock where the last turn left it.
  EXPECT_TRUE(At("Time_Img").visible);
  EXPECT_EQ(At("Number").caption, "15");
  for (auto [now, then] : {std::pair{&At("Time_Img"), &clock}, std::pair{&At("Number"), &number}}) {
    EXPECT_EQ(now->left, then->left) << now->name;
    EXPECT_EQ(now->top, then->top) << now->name;
  }
  EXPECT_NE(clock.left, 800);  // not the local player's place
  const std::size_t before = written();
  fake.advance(16000);
  ASSERT_GE(written(), before + 1);
  EXPECT_EQ(lastWritten()[3], 16);
  EXPECT_EQ(lastWritten()[15], 1);
  receive(DealPacket(SeventeenCards()));
  EXPECT_TRUE(client->round().roundInProgress);
  EXPECT_TRUE(At("cardImage0", 0).visible);
  EXPECT_FALSE(client->scene().control("Hero", "Num").lines.empty());
}

TEST_F(Settling, RunningTotalsResetByLoginAndByTheEndOfTheGame) {
  landlordWith({Card(10, 1)}, 0);
  receive(Settlement({Entry{1, 80, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
  EXPECT_EQ(client->results().runningTotals[0], 78);
  receive(serverPacket(22));
  EXPECT_EQ(client->results().runningTotals[0], 0);
  EXPECT_EQ(client->scene().control("Hero", "sunScore", 0).caption, "");
}

TEST_F(Settling, AHandNeedingMoreThanTwentySlotsStopsTheSettlement) {
  landlordWith({Card(10, 1)}, 0);
  client->play().opponentPlayedCount[1] = 10;  // bob still holds 17: 27 slots
  receive(Settlement({Entry{1, 80, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
  EXPECT_TRUE(client->scene().control("Score", "State", 0).lines.empty());
  EXPECT_FALSE(fake.end.ended());
}

// Magnitudes are unsigned 64-bit numbers held as doubles: the top bit set is a
// huge amount, not a fault. Coins, points and the running total add up in
// doubles and are written from them, so two such rounds neither wrap round
// nor stop at a 64-bit limit.
TEST_F(Settling, MagnitudesWithTheTopBitSetAreHugeAmounts) {
  landlordWith({Card(10, 1)}, 0);
  client->seating().info[0].coins = 0;
  client->seating().info[1].coins = 100;
  client->seating().info[1].points = 5;
  auto huge = [](std::int64_t roundTotal) {
    wire::Packet p = Settlement({Entry{1, roundTotal, 0}, Entry{2, -40, 0}, Entry{4, -40, -40}});
    wire::writeLE<std::uint64_t>(p, 192, 1ull << 63);  // alice's round total, positive
    wire::writeLE<std::uint64_t>(p, 220, ~0ull);       // alice's final amount, positive
    wire::writeLE<std::uint64_t>(p, 228, ~0ull);       // bob's final amount,
    p[217] = 0;                                         // negative
    return p;
  };
  receive(huge(1));
  EXPECT_FALSE(client->ended());
  auto lines = [&](int list) { return client->scene().control("Score", "State", list).lines; };
  EXPECT_NE(std::find(lines(0).begin(), lines(0).end(), "   总分：9223372036854775808金币"), lines(0).end());
  EXPECT_EQ(lines(4), (std::vector<std::string>{" 最终分：18446744073709551616金币"}));
  EXPECT_EQ(lines(5), (std::vector<std::string>{" 最终分：-18446744073709551616金币"}));
  EXPECT_EQ(client->scene().main("Cash", 1).caption, "0金币");  // 100 coins less a huge loss
  EXPECT_EQ(client->seating().info[1].points, 1);

  receive(DealPacket(SeventeenCards()));
  receive(huge(1));
  const client::PlayerInfo& alice = client->seating().info[0];
  EXPECT_EQ(alice.wins, 2);
  EXPECT_EQ(alice.losses, 0);
  EXPECT_EQ(client->scene().main("Cash", 0).caption, "36893488147419103232金币");
  EXPECT_EQ(client->scene().control("Hero", "sunScore", 0).caption, "36893488147419103232金币");
  EXPECT_EQ(client->scene().control("Hero", "sunScore", 1).caption, "-36893488147419103232金币");
}

// Counters that arrived at their top stay there.
TEST_F(Settling, WinAndLossCountersStopAtTheirTop) {
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  landlordWith({Card(10, 1)}, 0);
  client->seating().info[0].wins = kTop;
  client->seating().info[1].losses = kTop;
  receive(Settlement({Entry{1, 80, 78}, Entry{2, -40, -40}, Entry{4, -40, -40}}));
  EXPECT_EQ(client->seating().info[0].wins, kTop);
  EXPECT_EQ(client->seating().info[1].losses, kTop);
  EXPECT_EQ(client->seating().info[2].losses, 1);
}

}  // namespace
}  // namespace velmora::testing
