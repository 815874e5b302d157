// Messages from the lobby window: the round question, the leave request and
// order, and the order to connect again.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

// Fixture for lobby messages: each test starts logged in, with two opponents seated and an empty
// record of what the client posted to the lobby.
class LobbyLink : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
    seatOpponents(2);
    // Clearing after seating drops whatever the launch and login posted, so assertions see only
    // the answers to the test's own messages.
    fake.lobby.posted.clear();
  }
  // Gives 0 when nothing was posted, so a check for a missing answer fails on the value instead of
  // reading back() of an empty vector.
  std::uint32_t lastPosted() const { return fake.lobby.posted.empty() ? 0 : fake.lobby.posted.back(); }
};

TEST_F(LobbyLink, RoundQuestionIsAnsweredAndChangesNothing) {
  // Outside a round the question is answered with 1024; with roundInProgress set the answer
  // becomes 1125, and neither case closes the socket or unseats bob.
  fake.lobbySends(1125);
  EXPECT_EQ(lastPosted(), 1024u);
  client->round().roundInProgress = true;
  fake.lobbySends(1125);
  EXPECT_EQ(lastPosted(), 1125u);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Connected);
  EXPECT_EQ(client->round().slots[1].playerId, "bob");
}

TEST_F(LobbyLink, LeaveRequestIsRefusedWhileLoginPendingOrRoundRuns) {
  client->connection().loginPending = true;
  fake.lobbySends(771);
  // Comparing the whole vector proves that 1126 is the only answer while the login is pending, so
  // no leave was made.
  EXPECT_EQ(fake.lobby.posted, std::vector<std::uint32_t>{1126});
  client->connection().loginPending = false;
  client->round().roundInProgress = true;
  fake.lobbySends(771);
  // During a round the refusal is answered with 1125 and the socket stays connected.
  EXPECT_EQ(lastPosted(), 1125u);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Connected);
}

TEST_F(LobbyLink, LeaveRequestAfterTheRoundLeavesAndAnswers1024) {
  const std::size_t before = written();
  fake.lobbySends(771);
  ASSERT_EQ(written(), before + 1);
  Packet leave = lastWritten();
  // The leave packet has command 16 at byte 3, 2 at byte 6 and sub-command 0 at byte 15.
  EXPECT_EQ(leave[3], 16);
  EXPECT_EQ(leave[6], 2);
  EXPECT_EQ(leave[15], 0);
  EXPECT_EQ(lastPosted(), 1024u);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Closed);
  EXPECT_TRUE(client->round().slots[1].playerId.empty());
  EXPECT_TRUE(client->seating().buttonLocks[2]);
  EXPECT_FALSE(fake.timers.isEnabled("TimerBong"));
  EXPECT_FALSE(fake.timers.isEnabled("TimerKeepAlive"));
  // The leave waited 0.4 s, processing events.
  EXPECT_GE(fake.clock.now, 400);
  // With both timers off, ten more seconds must write nothing after the leave.
  fake.advance(10'000);
  EXPECT_EQ(written(), before + 1);
}

// A leave the lobby asks for clears the last round off the table as the
// player's own leaves do.
TEST_F(LobbyLink, LeavesAtTheLobbysRequestClearTheLastRoundsCards) {
  // The leave request 771 and the leave order 1024 both start from a table showing cards and the
  // imgDizhu picture, and both must hide them and zero the card counts; the message value tags
  // each failure.
  for (std::uint32_t message : {771u, 1024u}) {
    client->scene().main("cardImage0", 3).visible = true;
    client->scene().main("imgDizhu").visible = true;
    client->round().slots[0].cardCount = 17;
    client->round().slots[1].cardCount = 5;
    fake.lobbySends(message);
    EXPECT_FALSE(client->scene().main("cardImage0", 3).visible) << message;
    EXPECT_FALSE(client->scene().main("imgDizhu").visible) << message;
    EXPECT_EQ(client->round().slots[0].cardCount, 0) << message;
    EXPECT_EQ(client->round().slots[1].cardCount, 0) << message;
  }
}

TEST_F(LobbyLink, ConnectOrderAfterALeaveLogsInAgain) {
  // The order 1024 leaves first, so the connect order meets a closed socket.
  fake.lobbySends(1024);
  ASSERT_EQ(fake.socket.state(), client::SocketState::Closed);
  const std::size_t before = written();
  fake.lobbySends(22);
  EXPECT_FALSE(client->seating().buttonLocks[2]);
  // 300 ms gives the connect and the login write time to happen.
  fake.advance(300);
  ASSERT_EQ(written(), before + 1);
  Packet login = lastWritten();
  EXPECT_EQ(login[3], 18);
  // The login carries the name at offset 16 and the code at offset 32, each in a 16-byte field.
  EXPECT_EQ(wire::readSingleByteText(login, {16, 16}), "alice");
  EXPECT_EQ(wire::readSingleByteText(login, {32, 16}), "code123");
  EXPECT_TRUE(client->connection().loginPending);
}

TEST_F(LobbyLink, ConnectOrderWhileConnectedReconnectsInsteadOfLeaving) {
  const int restores = fake.lobby.restores();
  const std::size_t before = written();
  fake.lobbySends(22);
  fake.advance(300);
  // An unchanged restore count shows the client did not leave the table on its way to
  // reconnecting.
  EXPECT_EQ(fake.lobby.restores(), restores);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Connected);
  ASSERT_EQ(written(), before + 1);
  EXPECT_EQ(lastWritten()[3], 18);
  EXPECT_TRUE(client->connection().pump.on(PumpTask::ConnectionWatch));
}

// The server answers a login it refuses and closes the connection at once:
// the answer must reach the player before the closed socket is taken as a
// lost connection, for a connect order after a leave and for the first login
// alike.
TEST_F(LobbyLink, RefusedLoginThatClosesTheConnectionStillEndsTheClient) {
  // One run per case: whether the refused login follows a leave and a connect order, the result
  // byte the server sends, the expected system line and the expected end reason.
  struct Case {
    const char* name;
    bool afterLeave;
    std::uint8_t result;
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"connect again, verification failed", true, 3, "验证错误，请重新在大厅就座后进入游戏！",
       "login verification failed"},
      {"connect again, launch refused", true, 2, "启动游戏失败，请重新在大厅就座后进入游戏！", "login refused"},
      {"first login, verification failed", false, 3, "验证错误，请重新在大厅就座后进入游戏！",
       "login verification failed"},
  };
  for (const Case& c : cases) {
    // A fresh platform and client for each case keep one case's ending from reaching the next.
    FakePlatform f;
    auto cl = f.makeClient(config);
    cl->load(kAliceLine);
    f.advance(300);
    if (c.afterLeave) {
      // The first login is accepted with result 1, then the leave order and the connect order make
      // the pending login a second one.
      Packet ok = serverPacket(18, 1);
      f.socket.deliver(ok);
      f.advance(100);
      f.lobbySends(1024);
      f.lobbySends(22);
      f.advance(300);
    }
    ASSERT_TRUE(cl->connection().loginPending) << c.name;
    f.lobby.posted.clear();
    const int restores = f.lobby.restores();
    // The refusal and the dropped connection both arrive before any time passes, so the client
    // must handle the answer ahead of the closed socket.
    f.socket.deliver(serverPacket(18, c.result));
    f.socket.dropConnection();
    f.advance(500);
    EXPECT_TRUE(cl->ended()) << c.name;
    EXPECT_EQ(cl->endReason(), c.reason) << c.name;
    // The lobby gets exactly one message, 22, and is restored.
    EXPECT_EQ(f.lobby.posted, std::vector<std::uint32_t>{22}) << c.name;
    EXPECT_GT(f.lobby.restores(), restores) << c.name;
    EXPECT_EQ(cl->scene().main("Sysmsg", 0).lines, std::vector<std::string>{c.line}) << c.name;
  }
}

TEST_F(LobbyLink, MessagesBeforeTheLoadFinishesAreIgnored) {
  FakePlatform f;
  auto cl = f.makeClient();
  // The client was never loaded, so the connect order must not reach the socket.
  f.lobbySends(22);
  EXPECT_EQ(f.socket.connectCalls, 0);
}

}  // namespace
}  // namespace velmora::testing
