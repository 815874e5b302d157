#include <tuple>

#include "client/results/seat_info.h"
#include "round/round_fixture.h"
#include "wire/gbk.h"

namespace velmora::testing {
namespace {

using Seating = RoundTest;

TEST_F(Seating, TableFillsSeatBySeatAndClearsOnceForTheThird) {
  launchAndLogIn();
  // The first packet describes an opponent: it still sets the own seat.
  receive(SeatPacket{.ownMask = 2, .describedMask = 4, .account = "bob", .nickname = "Bob"}.build());
  EXPECT_EQ(client->round().slots[0].seatMask, 2);
  EXPECT_EQ(client->round().slots[1].playerId, "bob");  // mask 4 from own mask 2 is view 1
  EXPECT_EQ(At("Nid", 1).caption, "[白银] Bob");
  EXPECT_EQ(At("Cash", 1).caption, "12345金币");
  EXPECT_EQ(At("Level", 1).caption, "新手");
  EXPECT_EQ(At("Tou", 1).pictureId, 242);  // m3
  EXPECT_EQ(client->seating().seatedCount, 1);

  receive(SeatPacket{.ownMask = 2, .describedMask = 2}.build());
  // A repeated packet for a player already shown changes nothing.
  receive(SeatPacket{.ownMask = 2, .describedMask = 4, .account = "bob", .nickname = "Bob"}.build());
  EXPECT_EQ(client->seating().seatedCount, 2);
  EXPECT_FALSE(client->seating().tableCleared);

  receive(SeatPacket{.ownMask = 2, .describedMask = 1, .account = "carol", .nickname = "Carol"}.build());
  EXPECT_EQ(client->seating().seatedCount, 3);
  EXPECT_TRUE(client->seating().tableCleared);
  ASSERT_EQ(sysmsg(0).size(), 1u);
  EXPECT_EQ(sysmsg(0)[0], "游戏将在15秒内开始");
  EXPECT_EQ(client->scene().control("Score", "ID", 2).caption, "Carol");
  EXPECT_EQ(client->scene().control("Hero", "Tou", 1).pictureId, 242);
  EXPECT_GT(fake.lobby.minimises(), 0);
  EXPECT_EQ(At("Number").caption, "15");

  // Keep-alives now carry the own seat.
  const std::size_t before = written();
  fake.advance(5100);
  ASSERT_GT(written(), before);
  EXPECT_EQ(lastWritten()[3], 24);
  EXPECT_EQ(lastWritten()[6], 2);
}

TEST_F(Seating, TheAnnouncedStartComesAfterFifteenSeconds) {
  seatedTable();
  const std::size_t before = written();
  auto startRequests = [&] {
    int n = 0;
    for (std::size_t i = before; i < written(); ++i)
      n += fake.socket.packet(i)[3] == 16 && fake.socket.packet(i)[15] == 1;
    return n;
  };
  fake.advance(14000);
  EXPECT_EQ(startRequests(), 0);
  fake.advance(2000);
  EXPECT_EQ(startRequests(), 1);
  EXPECT_FALSE(At("Time_Img").visible);
}

TEST_F(Seating, ReadyMarksClearTheTableWhenBothOpponentsAreReady) {
  launchAndLogIn();
  receive(SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob", .coins = 19999, .ready = true}.build());
  EXPECT_TRUE(At("OK", 1).visible);
  EXPECT_EQ(At("OK", 1).pictureId, 280);
  EXPECT_FALSE(client->seating().tableCleared);
  receive(SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol", .coins = 60000, .ready = true}.build());
  EXPECT_EQ(At("OK", 2).pictureId, 282);
  EXPECT_TRUE(client->seating().tableCleared);
}

TEST(SeatRules, AvatarIndexAndWealthClass) {
  const std::tuple<const char*, int> avatars[] = {{"m1", 0},  {"m10", 9}, {"w1", 10}, {"w10", 19}, {"m11", 0},
                                                  {"w11", 10}, {"", 0},   {"mx", 0},   {"w0", 10},  {"m3", 2}};
  for (auto [code, index] : avatars) EXPECT_EQ(client::AvatarIndex(code), index) << code;
  EXPECT_EQ(client::WealthClass(19999), 0);
  EXPECT_EQ(client::WealthClass(20000), 1);
  EXPECT_EQ(client::WealthClass(59999), 1);
  EXPECT_EQ(client::WealthClass(60000), 2);
}

TEST(SeatRules, ParsesEveryFieldAndReadsAFullNicknameWhole) {
  wire::Packet p = SeatPacket{.nickname = "一二三四五六七八九十一二三四五六"}.build();
  wire::writeLE<std::int64_t>(p, 80, 777);
  wire::writeLE<std::int32_t>(p, 160, 12);
  wire::writeLE<std::int32_t>(p, 164, 3);
  wire::writeText(p, {72, 8}, "北京");
  client::PlayerInfo info;
  info.voiceVariant = 3;
  client::ParsePlayerInfo(info, p);
  EXPECT_EQ(info.nickname, "一二三四五六七八九十一二三四五六");
  EXPECT_EQ(info.points, 777);
  EXPECT_EQ(info.coins, 12345);
  EXPECT_EQ(info.wins, 12);
  EXPECT_EQ(info.losses, 3);
  EXPECT_EQ(info.location, "北京");
  EXPECT_EQ(info.voiceSet1, "a");
  EXPECT_EQ(info.voiceSet2, "b");
  EXPECT_EQ(info.sex, 1);
}

// The 64-bit numbers are unsigned amounts held as doubles: the top bit set is
// a very rich player, not a broken packet.
TEST_F(Seating, SixtyFourBitNumbersWithTheTopBitSetAreLargeAmounts) {
  launchAndLogIn();
  wire::Packet p = SeatPacket{.describedMask = 2, .account = "bob", .coins = ~0ull}.build();
  wire::writeLE<std::uint64_t>(p, 80, 1ull << 63);               // points
  wire::writeLE<std::uint64_t>(p, 88, (1ull << 63) + 2048);      // credit
  wire::writeLE<std::uint64_t>(p, 128, 0x8000000000000001ull);  // a stored number
  receive(p);
  EXPECT_FALSE(fake.end.ended());
  const client::PlayerInfo& bob = client->seating().info[1];
  EXPECT_EQ(bob.coins, 18446744073709551615.0);
  EXPECT_EQ(bob.points, 9223372036854775808.0);
  EXPECT_EQ(bob.credit, 9223372036854777856.0);
  EXPECT_EQ(client->scene().main("Cash", 1).caption, "18446744073709551616金币");
  EXPECT_EQ(client->scene().main("OK", 1).pictureId, 282);  // the richest ready mark
  client->onPointerMove({"MainForm", "Tou", 1}, 0, 0);
  EXPECT_EQ(client->scene().control("Information", "Inf", 3).caption, "9223372036854775808");
  EXPECT_EQ(client->scene().control("Information", "Inf", 4).caption, "9223372036854777856");
}

// The nickname's last byte may start a double-byte character whose second
// byte the field has no room for: it is a character by itself. Everywhere
// else a lead byte takes the next byte with it.
TEST(SeatRules, NicknameEndingInALeadByteKeepsItAsOneCharacter) {
  struct Case { std::string bytes; std::string nickname; };
  const std::string fifteen = wire::utf8ToGbk("一二三四五六七八九十一二三四五");  // 30 bytes
  const Case cases[] = {
      {fifteen + "A" + "\xB0", "一二三四五六七八九十一二三四五A\xEF\xBF\xBD"},  // a lone lead: the unknown mark
      {fifteen + "A" + "\x80", "一二三四五六七八九十一二三四五A€"},              // 0x80 alone is the euro sign
      {fifteen + wire::utf8ToGbk("六"), "一二三四五六七八九十一二三四五六"},       // a pair ends the field
      {"\xB0" "Abc", "癆bc"},                                                    // inside, B0 41 is one character
  };
  for (const Case& c : cases) {
    wire::Packet p = SeatPacket{}.build();
    wire::writeRawText(p, {16, 32}, c.bytes);
    client::PlayerInfo info;
    client::ParsePlayerInfo(info, p);
    EXPECT_EQ(info.nickname, c.nickname) << c.bytes.size();
  }
}

TEST_F(Seating, InformationPanelShowsTheProfileOverAnAvatar) {
  seatedTable();
  client->onPointerMove({"MainForm", "Tou", 2}, 0, 0);
  const client::Form& info = client->scene().form("Information");
  EXPECT_TRUE(info.visible);
  EXPECT_EQ(client->scene().control("Information", "Inf", 0).caption, "Carol");
  EXPECT_EQ(client->scene().control("Information", "Inf", 1).caption, "女");
  EXPECT_EQ(client->scene().control("Information", "lbCaption", 7).caption, "胜场次数");
  EXPECT_GT(info.width, 0);
  // One set of field names, each beside its value, all below the title strip
  // and none drawn over another.
  std::vector<const client::Control*> labels;
  for (const client::Control& c : client->scene().controls())
    if (c.form == "Information" && c.visible && c.kind == client::ControlKind::Label) labels.push_back(&c);
  EXPECT_EQ(labels.size(), 18u);
  for (const client::Control* a : labels) {
    EXPECT_GE(a->top, 28) << a->name << a->index;
    EXPECT_LE(a->top + a->height, info.height) << a->name << a->index;
    for (const client::Control* b : labels)
      if (a != b)
        EXPECT_FALSE(a->left < b->left + b->width && b->left < a->left + a->width && a->top < b->top + b->height &&
                     b->top < a->top + a->height)
            << a->name << a->index << " over " << b->name << b->index;
  }
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(client->scene().control("Information", "Inf", i).top,
              client->scene().control("Information", "lbCaption", i).top);
  client->onPointerMove({"MainForm", "Pic1", 0}, 0, 0);
  EXPECT_FALSE(client->scene().form("Information").visible);
}

}  // namespace
}  // namespace velmora::testing
