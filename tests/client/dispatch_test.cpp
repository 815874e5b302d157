// The connection-level server messages: login result, departures, the end
// of the game, ready marks and the reconnection status.
#include "client_fixture.h"
#include "wire/gbk.h"

namespace velmora::testing {
namespace {

// Each test starts from a client that has already logged in, with the clock pinned so departure
// lines show a known time.
class Dispatch : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // 9*3600 + 5*60 + 3 = 32703 seconds, so virtual time 0 reads as 9:5:3.
    fake.clock.startSecondOfDay = 9 * 3600 + 5 * 60 + 3;  // 09:05:03 at virtual 0
    launchAndLogIn();
  }
  // Runs a packet through the dispatcher directly, at the current time.
  void handle(const Packet& p) {
    fake.clock.now = 0;  // the time shown in departure lines is 9:5:3
    // Calling the dispatcher directly skips the socket and the pump, so every effect is visible as
    // soon as this returns.
    client->onServerPacket(p);
  }
  bool dialogShown() { return client->scene().form("frmOtherExit").visible; }
  std::string dialogText() { return client->scene().control("frmOtherExit", "Label1").caption; }
};

// Results 2, 3 and 0 all refuse the login: 2 has its own line, 3 and 0 share the verification
// line, and every case posts 22, restores the lobby once more and ends without a message box.
TEST_F(Dispatch, LoginRefusedAndVerificationFailed) {
  struct Case {
    std::uint8_t result;
    const char* line;
  } cases[] = {{2, "启动游戏失败，请重新在大厅就座后进入游戏！"}, {3, "验证错误，请重新在大厅就座后进入游戏！"},
               {0, "验证错误，请重新在大厅就座后进入游戏！"}};
  for (const Case& c : cases) {
    // A fresh platform per case, because a refusal ends the client it reaches.
    FakePlatform f;
    auto cl = f.makeClient();
    cl->load(kAliceLine);
    f.advance(300);
    const int restores = f.lobby.restores();
    f.socket.deliver(serverPacket(18, c.result));
    f.advance(100);
    EXPECT_EQ(f.lobby.posted.back(), 22u);
    EXPECT_EQ(cl->scene().main("Sysmsg", 0).lines, std::vector<std::string>{c.line});
    EXPECT_EQ(f.lobby.restores(), restores + 1);
    EXPECT_TRUE(f.end.ended());
    EXPECT_TRUE(f.window.messageBoxes.empty());
  }
}

// Besides the ad addresses, an accepted login deletes the record file, blanks the seat-1 score
// caption and zeroes the running totals.
TEST_F(Dispatch, LoginResultAdvertisementsAndRecordFile) {
  fake.files.files["info.qx"] = "[juNum:1]\r\n";
  client->scene().control("Hero", "sunScore", 1).caption = "120";
  client->results().runningTotals = {1, 2, 3};
  fake.window.adNavigations.clear();
  Packet ok = serverPacket(18, 1);
  // The second pane's address sits at offset 166; the spaces around it are trimmed before
  // navigating.
  wire::writeRawText(ok, {166, 50}, "  http://ads.example/2  ");
  handle(ok);
  // An empty first address is never navigated; neither pane shows before its page has loaded.
  ASSERT_EQ(fake.window.adNavigations.size(), 1u);
  EXPECT_EQ(fake.window.adNavigations[0], (std::pair<int, std::string>{2, "http://ads.example/2"}));
  EXPECT_FALSE(client->scene().main("WebBrowser1").visible);
  EXPECT_FALSE(client->scene().main("WebBrowser2").visible);
  EXPECT_TRUE(client->scene().main("imgAd2").visible);
  EXPECT_FALSE(fake.files.exists("info.qx"));
  EXPECT_TRUE(client->scene().control("Hero", "sunScore", 1).caption.empty());
  EXPECT_EQ(client->results().runningTotals, (std::array<double, 3>{0, 0, 0}));

  // Same packet again, now with the first pane's address at offset 16; the next navigation is pane
  // 1's.
  wire::writeRawText(ok, {16, 100}, "http://ads.example/1");
  handle(ok);
  EXPECT_EQ(fake.window.adNavigations[1], (std::pair<int, std::string>{1, "http://ads.example/1"}));
  EXPECT_FALSE(client->scene().main("WebBrowser1").visible);
}

// In hidden mode the clock byte 30 is ignored and the default clock is 2 seconds.
TEST_F(Dispatch, HiddenModeLoginSetsTwoSecondClock) {
  client->connection().hiddenMode = true;
  Packet ok = serverPacket(18, 1);
  ok[11] = 30;
  handle(ok);
  EXPECT_EQ(client->round().defaultClockSeconds, 2);
}

// Sub-commands 0 and 2, and a seat byte of 15, leave the round, Carol's seat and the pause list as
// they were.
TEST_F(Dispatch, PlayerLeftSubCommandsZeroTwoAndAbove14DoNothing) {
  seatOpponents(2);
  client->round().roundInProgress = true;
  for (Packet p : {serverPacket(16, 0, 1), serverPacket(16, 2, 1), serverPacket(16, 1, 15)}) handle(p);
  EXPECT_TRUE(client->round().roundInProgress);
  EXPECT_EQ(client->round().slots[2].playerId, "carol");
  EXPECT_TRUE(fake.events.pauses.empty());
}

TEST_F(Dispatch, OpponentLeftClearsTheSeatAndShowsTheDepartureDialog) {
  seatOpponents(2);  // own seat 1: mask 1 is the right-hand player, view 2
  client->round().roundInProgress = true;
  client->connection().pump.arm(PumpTask::ReadyCountdown);
  const int restores = fake.lobby.restores();
  handle(serverPacket(16, 1, 1));
  EXPECT_FALSE(client->connection().pump.on(PumpTask::ReadyCountdown));
  EXPECT_FALSE(client->round().roundInProgress);
  EXPECT_EQ(fake.events.pauses, std::vector<std::int64_t>{2000});
  EXPECT_TRUE(dialogShown());
  EXPECT_EQ(dialogText(), "玩家Carol退出了游戏！游戏结束！");
  EXPECT_TRUE(client->round().slots[2].playerId.empty());
  EXPECT_TRUE(client->scene().main("Nid", 2).caption.empty());
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Closed);  // the table was closed
  // Unlike a departure naming the player, this one leaves the client running so the lobby can seat
  // it again.
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(Dispatch, DepartureLineShowsTimeWithoutLeadingZeros) {
  seatOpponents(1);
  handle(named(21, 0, "bob"));
  // The line uses Bob's nickname although the packet names the id bob.
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"Bob退出了游戏 9:5:3"});
  EXPECT_TRUE(client->round().slots[1].playerId.empty());
  EXPECT_EQ(client->seating().seatedCount, 2);
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(Dispatch, LocalPlayerLeavingOnlyStopsTheRound) {
  // With own mask 4, a seat byte of 4 names the local player: the round stops but no seat is
  // cleared and no dialog shows.
  seatOpponents(4);
  client->round().roundInProgress = true;
  handle(serverPacket(16, 1, 4));
  EXPECT_FALSE(client->round().roundInProgress);
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(client->round().slots[1].playerId, "bob");
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(Dispatch, CoinShortageOfAnOpponentAndOfTheLocalPlayer) {
  seatOpponents(1);
  // Sub-command 5 with mask 2, which is Bob's seat when the own mask is 1.
  handle(serverPacket(16, 5, 2));
  EXPECT_EQ(dialogText(), "玩家Bob金币不够，退出游戏！游戏结束！");
  EXPECT_EQ(fake.events.pauses, std::vector<std::int64_t>{2000});

  seatOpponents(1);
  // Sub-command 3 with the own mask 1 gives the local player's coin dialog, and the client still
  // does not end.
  handle(serverPacket(16, 3, 1));
  EXPECT_EQ(dialogText(), "您的金币不够，请重新注册或充值后继续游戏！");
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(Dispatch, OwnNameInCommand21EndsAtOnceWithoutMessage) {
  // The name matches the launch line's login id, which ends the client even with no seats set up.
  handle(named(21, 0, "alice"));
  EXPECT_TRUE(fake.end.ended());
  EXPECT_TRUE(fake.window.messageBoxes.empty());
}

TEST_F(Dispatch, GameEndShowsTheServerText) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += "游";
  Packet p = serverPacket(22);
  // The field at offset 16 is 200 bytes long; this hundred-character text is shown in full.
  wire::writeText(p, {16, 200}, hundred);
  handle(p);
  EXPECT_EQ(dialogText(), hundred);
  EXPECT_EQ(fake.events.pauses, std::vector<std::int64_t>{2000});  // not minimised: Hero first

  Packet one = serverPacket(22);
  // A single byte at offset 16, the rest zero, is read as a one-character text.
  one[16] = 'Q';
  handle(one);  // now minimised: no pause
  EXPECT_EQ(dialogText(), "Q");
  EXPECT_EQ(fake.events.pauses.size(), 1u);
}

TEST_F(Dispatch, ReadyMarksAndTheClearedTable) {
  seatOpponents(1);
  // Sub-command 1 with a named player shows that player's ready mark at their view; an unknown
  // name marks nothing.
  handle(named(23, 1, "bob"));
  EXPECT_TRUE(client->scene().main("OK", 1).visible);
  EXPECT_FALSE(client->seating().tableCleared);
  handle(named(23, 1, "nobody"));
  EXPECT_FALSE(client->scene().main("OK", 2).visible);
  client->round().slots[1].cardCount = 5;
  // Carol's mark makes both opponents ready, which clears the table and sets card counts back to
  // 0.
  handle(named(23, 1, "carol"));
  EXPECT_TRUE(client->scene().main("OK", 2).visible);
  EXPECT_TRUE(client->seating().tableCleared);
  EXPECT_EQ(client->round().slots[1].cardCount, 0);

  // Byte 15 = 0 marks nobody but still clears when both marks show.
  client->seating().tableCleared = false;
  handle(named(23, 0, "alice"));
  EXPECT_FALSE(client->scene().main("OK", 0).visible);
  EXPECT_TRUE(client->seating().tableCleared);
}

// The serverTag holds bytes 260 and 261 of the earlier packet; the reconnect status's own bytes
// there do not replace them.
TEST_F(Dispatch, ReconnectStatusKeepsTheServerTag) {
  Packet tagged = serverPacket(99);
  tagged[260] = 5;
  tagged[261] = 6;
  handle(tagged);
  Packet status = serverPacket(29, 1);
  status[260] = 77;
  status[261] = 78;
  handle(status);
  EXPECT_EQ(client->connection().serverTag, (std::array<std::uint8_t, 2>{5, 6}));
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"正在重连服务器，请等待...！"});
  EXPECT_TRUE(client->connection().reconnected);

  // Status 0 is a failure: one message box and the client ends.
  handle(serverPacket(29, 0));
  ASSERT_EQ(fake.window.messageBoxes.size(), 1u);
  EXPECT_EQ(fake.window.messageBoxes[0].text, "重连服务器失败，退出后请重新入座！");
  EXPECT_TRUE(fake.end.ended());
}

// A spectator ends when any player leaves, with a message box, unlike a seated player who only
// gets a line in the log.
TEST_F(Dispatch, SpectatorEndsWhenAPlayerLeaves) {
  FakePlatform f;
  auto cl = f.makeClient();
  cl->load("eve$c$127.0.0.1$8000$T$0$$0$$$2");
  f.advance(300);
  f.socket.deliver(named(21, 0, "bob"));
  f.advance(100);
  ASSERT_EQ(f.window.messageBoxes.size(), 1u);
  EXPECT_EQ(f.window.messageBoxes[0].text, "有用户退出，旁观结束！");
  EXPECT_TRUE(f.end.ended());
}

// A handler that meets a value it cannot take raises PacketFault.
struct FaultingPresentation : client::PresentationSeams {
  // Throws from the step that redraws the table, which runs when the table is cleared.
  void resetTableDisplay(client::TableClient&) override { throw client::PacketFault{"picture index 999"}; }
};

TEST_F(Dispatch, FaultInAHandlerRestoresTheLobbyAndEndsWithoutMessage) {
  FaultingPresentation faulting;
  client->setPresentation(faulting);
  seatOpponents(1);
  client->scene().main("OK", 1).visible = true;
  const int restores = fake.lobby.restores();
  // Goes through the socket and the pump rather than calling the dispatcher, so the fault passes
  // through the normal receive path.
  receive(named(23, 1, "carol"));  // both ready: the table is cleared
  EXPECT_TRUE(fake.end.ended());
  EXPECT_NE(fake.end.reasons[0].find("picture index 999"), std::string::npos);
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_TRUE(fake.window.messageBoxes.empty());
}

TEST_F(Dispatch, LoginResultAfterADepartureKeepsTheNewConnection) {
  seatOpponents(1);
  handle(serverPacket(16, 1, 2));  // bob left: dialog up, table closed
  ASSERT_TRUE(dialogShown());
  fake.lobbySends(22);  // the lobby sends the player to a table again
  fake.advance(300);
  ASSERT_EQ(fake.socket.state(), client::SocketState::Connected);
  receive(serverPacket(18, 1));
  // The accepted login closes the departure dialog and leaves the new socket open.
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(fake.socket.state(), client::SocketState::Connected);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"连接服务器成功！"});
  EXPECT_TRUE(fake.timers.isEnabled("TimerBong"));
}

}  // namespace
}  // namespace velmora::testing
