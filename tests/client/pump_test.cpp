// The pump: cutting the byte stream into packets, the send pacing, the
// LeaveTable write, the ready countdown, the connection watch and the idle
// time-out.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

// Counts dispatched packets by pump tick after the bytes arrive.
class PumpTest : public ClientTest {
 protected:
  // Every pump test starts launched and logged in.
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
  }
  std::uint64_t dispatched() const { return client->connection().packetsDispatched; }
  // Runs one pump tick.
  void tick() { fake.advance(50); }
  // Concatenates n packets of one command, each numbered at byte 100, so the order of dispatch can
  // be read back from dispatchPacket.
  static std::vector<std::uint8_t> packets(int n, std::uint8_t command = 99) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < n; ++i) {
      Packet p = Packet::withCommand(command);
      p[100] = static_cast<std::uint8_t>(i);
      bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
    }
    return bytes;
  }
};

TEST_F(PumpTest, PacketSplitOverPiecesIsDispatchedOnceWhole) {
  const std::uint64_t before = dispatched();
  Packet p = Packet::withCommand(23, 0);
  p.setSubCommand(1);
  wire::writeRawText(p, {16, 16}, "bob");
  p[260] = 0x12;
  p[261] = 0x34;
  // The packet arrives in pieces of 100 bytes, 100 bytes and the rest; after each of the first two
  // pieces it is incomplete for 500 ms and nothing is dispatched.
  fake.socket.deliver(std::span(p.bytes).first(100));
  fake.advance(500);
  EXPECT_EQ(dispatched(), before);
  fake.socket.deliver(std::span(p.bytes).subspan(100, 100));
  fake.advance(500);
  EXPECT_EQ(dispatched(), before);
  fake.socket.deliver(std::span(p.bytes).subspan(200));
  fake.advance(100);
  EXPECT_EQ(dispatched(), before + 1);
  // Once whole, it is dispatched once and equals the sent packet byte for byte, and its bytes 260
  // and 261 become the server tag.
  EXPECT_EQ(client->connection().dispatchPacket, p);
  EXPECT_EQ(client->connection().serverTag, (std::array<std::uint8_t, 2>{0x12, 0x34}));
}

TEST_F(PumpTest, ThreePacketsInOnePieceGoOnConsecutiveTicks) {
  const std::uint64_t before = dispatched();
  fake.socket.deliver(packets(3));
  tick();
  EXPECT_EQ(dispatched(), before);  // the first dispatch is two ticks after arrival
  // One packet goes out per tick, in arrival order, as byte 100 shows: 0, 1, 2.
  for (int i = 1; i <= 3; ++i) {
    tick();
    EXPECT_EQ(dispatched(), before + i);
    EXPECT_EQ(client->connection().dispatchPacket[100], i - 1);
  }
  // Nothing more is dispatched once the three are out.
  fake.advance(500);
  EXPECT_EQ(dispatched(), before + 3);
}

TEST_F(PumpTest, SecondPacketWaitsForItsLastBytes) {
  const std::uint64_t before = dispatched();
  auto bytes = packets(2);
  // The first 500 bytes hold the first packet whole and part of the second; only the first is
  // dispatched until the rest arrives.
  fake.socket.deliver(std::span(bytes).first(500));
  fake.advance(500);
  EXPECT_EQ(dispatched(), before + 1);
  fake.socket.deliver(std::span(bytes).subspan(500));
  fake.advance(100);
  EXPECT_EQ(dispatched(), before + 2);
  EXPECT_EQ(client->connection().dispatchPacket[100], 1);
}

TEST_F(PumpTest, FullReceiveRingRestoresTheLobbyAndEnds) {
  const int restoresBefore = fake.lobby.restores();
  // The receive ring holds kRingSize − 1 unread bytes; one more byte restores the lobby and ends
  // the client.
  std::vector<std::uint8_t> bytes(client::kRingSize - 1, 0);
  fake.socket.deliver(bytes);  // 34815 unread bytes still fit
  EXPECT_FALSE(fake.end.ended());
  const std::uint8_t one = 0;
  fake.socket.deliver(std::span(&one, 1));
  EXPECT_TRUE(fake.end.ended());
  EXPECT_EQ(fake.lobby.restores(), restoresBefore + 1);
  const std::size_t sent = written();
  // After the end nothing is written, even though the clock moves on.
  fake.advance(1000);
  EXPECT_EQ(written(), sent);
}

TEST_F(PumpTest, QueuedPacketsLeaveOnePerTickInOrder) {
  const std::size_t before = written();
  // Three packets queued at once leave one per tick in queue order: commands 30, 31 and 32, which
  // is 29 + i for ticks 1 to 3.
  for (std::uint8_t c : {30, 31, 32}) client->sendPacket(Packet::withCommand(c));
  for (std::size_t i = 1; i <= 3; ++i) {
    tick();
    ASSERT_EQ(written(), before + i);
    EXPECT_EQ(lastWritten()[3], 29 + i);
  }
}

TEST_F(PumpTest, LeaveTableWriteMinimisesAndRestoresTheLobbyButStartDoesNot) {
  // Command 16 with sub-command 1 is written without minimising the window or restoring the lobby.
  Packet start = Packet::withCommand(16, 1);
  start.setSubCommand(1);
  client->sendPacket(start);
  const int restores = fake.lobby.restores();
  tick();
  EXPECT_EQ(lastWritten(), start);
  EXPECT_EQ(fake.window.minimiseCalls, 0);
  EXPECT_EQ(fake.lobby.restores(), restores);

  client->sendPacket(Packet::withCommand(16, 1));  // sub-command 0: LeaveTable
  tick();
  EXPECT_EQ(lastWritten()[15], 0);
  // The LeaveTable write minimises the window once and restores the lobby once, and the client
  // keeps running.
  EXPECT_EQ(fake.window.minimiseCalls, 1);
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(PumpTest, LeaveTableWithoutLobbyEndsTheClient) {
  client->sendPacket(Packet::withCommand(16, 1));
  // The lobby vanishes after the packet is queued; the write still happens and the client then
  // ends.
  fake.lobby.exists = false;
  tick();
  EXPECT_EQ(lastWritten()[3], 16);
  EXPECT_TRUE(fake.end.ended());
}

TEST_F(PumpTest, PacketQueuedWhileDisconnectedGoesFirstOnceConnected) {
  // With the socket down during a round and no login confirmation, the connection watch does not
  // reconnect, so the test connects the socket itself.
  fake.socket.dropConnection();
  client->round().roundInProgress = true;
  client->connection().loginConfirmed = false;  // the watch waits
  const std::size_t before = written();
  client->sendPacket(Packet::withCommand(40));
  fake.advance(500);
  EXPECT_EQ(written(), before);
  fake.socket.connectTo("127.0.0.1", 8000);
  fake.advance(30);
  client->sendPacket(Packet::withCommand(41));
  fake.advance(200);
  ASSERT_EQ(written(), before + 2);
  // The packet queued while disconnected is written before the one queued after the connection.
  EXPECT_EQ(fake.socket.packet(before)[3], 40);
  EXPECT_EQ(fake.socket.packet(before + 1)[3], 41);
}

// Parameters: whether it is the player's turn to call, whether the table was already cleared, how
// many start requests the run-out writes, and whether the run-out clears the table.
struct ReadyCase {
  bool myCallTurn;
  bool tableCleared;
  std::size_t startRequests;
  bool clearsTable;
};

// Runs the countdown on the pump fixture once for each ReadyCase.
class ReadyCountdown : public PumpTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadyCountdown, RunOut) {
  const ReadyCase c = GetParam();
  client->round().myCallTurn = c.myCallTurn;
  client->seating().tableCleared = c.tableCleared;
  // A two-second countdown with seat mask 2 on slot 0, driven by the armed ReadyCountdown task.
  client->round().slots[0].seatMask = 2;
  client->round().clockSeconds = 2;
  client->connection().pump.arm(PumpTask::ReadyCountdown);
  // Half a packet waiting in the receive ring must survive the table's clearing.
  Packet half = Packet::withCommand(99);
  fake.socket.deliver(std::span(half.bytes).first(100));
  const std::size_t before = written();
  // After one second the clock reads 1 in red (0xFF0000) and nothing has been written yet.
  fake.advance(1000);
  EXPECT_EQ(client->round().clockSeconds, 1);
  EXPECT_EQ(client->scene().main("Number").caption, "1");
  EXPECT_EQ(client->scene().main("Number").colour, 0xFF0000u);
  EXPECT_EQ(written(), before);
  // When the second second runs out, the task is off and the clock picture hidden; a start request
  // (command 16, 2 at byte 6, sub-command 1) is written unless it is the player's call turn.
  fake.advance(1100);
  EXPECT_FALSE(client->connection().pump.on(PumpTask::ReadyCountdown));
  EXPECT_FALSE(client->scene().main("Time_Img").visible);
  ASSERT_EQ(written(), before + c.startRequests);
  if (c.startRequests) {
    EXPECT_EQ(lastWritten()[3], 16);
    EXPECT_EQ(lastWritten()[6], 2);
    EXPECT_EQ(lastWritten()[15], 1);
  }
  EXPECT_EQ(client->connection().receiveRing.unreadBytes(), 100u);
  EXPECT_EQ(client->seating().tableCleared, c.tableCleared || c.clearsTable);
  // Button 2 is locked only when a start request went out and the table had not been cleared
  // before.
  EXPECT_EQ(client->seating().buttonLocks[2], c.startRequests && !c.tableCleared);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadyCountdown,
                         ::testing::Values(ReadyCase{true, false, 0, false},  // served as the bidding clock
                                           ReadyCase{false, false, 1, true},  // clears the table first
                                           ReadyCase{false, true, 1, false}));

TEST_F(PumpTest, ReadyCountdownWaitsForTheLoginConfirmation) {
  client->connection().loginConfirmed = false;
  client->round().clockSeconds = 1;
  client->connection().pump.arm(PumpTask::ReadyCountdown);
  // While the login is unconfirmed, three seconds pass without one tick of the clock, and the task
  // stays armed.
  fake.advance(3000);
  EXPECT_EQ(client->round().clockSeconds, 1);
  EXPECT_TRUE(client->connection().pump.on(PumpTask::ReadyCountdown));
}

TEST_F(PumpTest, LostConnectionOutsideARoundReturnsToTheLobby) {
  // Outside a round, a lost connection restores the lobby, minimises the window, leaves the system
  // line empty, unseats the opponent and stops both timers, without ending the client.
  seatOpponents();
  const int restores = fake.lobby.restores();
  fake.socket.dropConnection();
  tick();
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_TRUE(sysmsg(0).empty());
  EXPECT_TRUE(client->round().slots[1].playerId.empty());
  EXPECT_FALSE(fake.timers.isEnabled("TimerBong"));
  EXPECT_FALSE(fake.timers.isEnabled("TimerKeepAlive"));
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(PumpTest, LostConnectionInARoundBeforeTheLoginResultWaits) {
  client->connection().loginConfirmed = false;
  client->round().roundInProgress = true;
  const int restores = fake.lobby.restores();
  fake.socket.dropConnection();
  // In a round whose login is not confirmed, five seconds after the loss bring no return to the
  // lobby and no reconnect.
  fake.advance(5000);
  EXPECT_EQ(fake.lobby.restores(), restores);
  EXPECT_FALSE(client->connection().reconnecting);
  EXPECT_TRUE(client->round().roundInProgress);
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(PumpTest, LostConnectionWithoutLobbyEnds) {
  fake.lobby.exists = false;
  fake.socket.dropConnection();
  tick();
  EXPECT_TRUE(fake.end.ended());
}

TEST_F(PumpTest, LostConnectionInAConfirmedRoundReconnectsWithTheServerTag) {
  client->round().roundInProgress = true;
  Packet tagged = Packet::withCommand(99);
  // Bytes 260 and 261 of a received packet set the server tag to 7, 9.
  tagged[260] = 7;
  tagged[261] = 9;
  receive(tagged);
  const std::size_t before = written();
  fake.socket.dropConnection();
  tick();
  // Losing a confirmed round starts reconnecting and unconfirms the login.
  EXPECT_FALSE(client->connection().loginConfirmed);
  EXPECT_TRUE(client->connection().reconnecting);
  fake.advance(3300);  // the first attempt comes 3 s after the loss
  ASSERT_EQ(written(), before + 1);
  Packet relogin = lastWritten();
  EXPECT_EQ(relogin[3], 18);
  EXPECT_EQ(relogin[4], 28);
  // The relogin carries the tag one byte later, at bytes 261 and 262.
  EXPECT_EQ(relogin[261], 7);
  EXPECT_EQ(relogin[262], 9);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"正在重新连接服务器..."});

  Packet back = serverPacket(29, 1);
  back[260] = 1;  // command 29 never changes the tag
  receive(back);
  EXPECT_TRUE(client->connection().loginConfirmed);
  EXPECT_TRUE(client->connection().reconnected);
  EXPECT_EQ(client->connection().serverTag[0], 7);
  // After command 29 with result 1 the reconnect ends, and three more seconds bring no second
  // login.
  fake.advance(3000);
  EXPECT_FALSE(client->connection().reconnecting);
  int logins = 0;
  for (std::size_t i = before; i < written(); ++i) logins += fake.socket.packet(i)[3] == 18;
  EXPECT_EQ(logins, 1);
}

TEST_F(PumpTest, TwentyOneFailedAttemptsEndWithTheMessage) {
  client->round().roundInProgress = true;
  fake.socket.acceptConnections = false;
  fake.socket.dropConnection();
  // With connections refused, 22 periods of 3 s plus 500 ms cover the first attempt at 3 s and the
  // rest; after 21 attempts the client ends with one message box.
  fake.advance(3000 * 22 + 500);
  EXPECT_EQ(client->connection().reconnectCount, 21);
  ASSERT_TRUE(fake.end.ended());
  ASSERT_EQ(fake.window.messageBoxes.size(), 1u);
  EXPECT_EQ(fake.window.messageBoxes[0].text, "重连失败，请检查您的网络！");
}

TEST_F(PumpTest, IdleRoundIsGivenUpAfter5000ReceiveRuns) {
  seatOpponents();
  client->round().roundInProgress = true;
  client->connection().pump.arm(PumpTask::Receive);
  const int restores = fake.lobby.restores();
  // 4999 periods of 100 ms stay short of the 5000th receive run; 200 ms more pass it, and the
  // round is given up.
  fake.advance(4999 * 100);
  EXPECT_EQ(fake.lobby.restores(), restores);
  EXPECT_TRUE(client->round().roundInProgress);
  fake.advance(200);
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_FALSE(client->round().roundInProgress);
  EXPECT_TRUE(client->round().slots[1].playerId.empty());
}

TEST_F(PumpTest, ChatButtonBlinksEightTimesThenStaysNormal) {
  client->chat().blinkCount = 8;
  client->connection().pump.arm(PumpTask::Blink);
  // Counts Blink runs, so a highlight state is recorded only on ticks where the task ran.
  const auto runs = [&] { return client->connection().pump.runs[std::size_t(PumpTask::Blink)]; };
  std::vector<bool> shown;
  // 96 ticks of 50 ms give the eight alternations time to finish; the recorded states end with one
  // more false, after which the task is off.
  for (int i = 0; i < 12 * 8; ++i) {
    const auto before = runs();
    tick();
    if (runs() != before) shown.push_back(client->chat().buttonHighlighted);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false, true, false, false}));
  EXPECT_FALSE(client->connection().pump.on(PumpTask::Blink));
}

}  // namespace
}  // namespace velmora::testing
