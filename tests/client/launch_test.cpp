// The launch command line, the login packet and the table window's load.
#include <variant>

#include "client/connection/launch.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

using client::EmptyCommandLine;
using client::LaunchFault;
using client::LaunchParameters;
using client::parseCommandLine;

TEST(CommandLine, DirectLaunchFields) {
  // Spaces around the line are trimmed; fields are split at each '$'.
  auto parsed = parseCommandLine("  alice$code123$127.0.0.1$8000$Table 1$0$$0$$$  ");
  ASSERT_TRUE(std::holds_alternative<LaunchParameters>(parsed));
  const auto& p = std::get<LaunchParameters>(parsed);
  EXPECT_EQ(p.loginName, "alice");
  EXPECT_EQ(p.loginCode, "code123");
  EXPECT_EQ(p.serverHost, "127.0.0.1");
  EXPECT_EQ(p.serverPort, 8000);
  EXPECT_EQ(p.tableCaption, "Table 1");  // inner spaces stay
  EXPECT_EQ(p.connectMode, 0);
  EXPECT_EQ(p.proxyPort, 0);
  EXPECT_FALSE(p.spectatorMode);
}

TEST(CommandLine, ProxyFieldsAndTheirLengths) {
  // Connect mode 5 takes the proxy host and port; for the user and password the test checks only
  // their lengths, 4 for "user" and 6 for "secret".
  auto parsed = parseCommandLine("bob$c$10.0.0.1$9000$T$5$10.0.0.9$1080$user$secret$");
  ASSERT_TRUE(std::holds_alternative<LaunchParameters>(parsed));
  const auto& p = std::get<LaunchParameters>(parsed);
  EXPECT_EQ(p.connectMode, 5);
  EXPECT_EQ(p.proxyHost, "10.0.0.9");
  EXPECT_EQ(p.proxyPort, 1080);
  EXPECT_EQ(p.proxyUserLength, 4);
  EXPECT_EQ(p.proxyPasswordLength, 6);
}

TEST(CommandLine, SpectatorLineCarriesTheWatchedSeat) {
  // A number in the last field makes the launch a spectator's and names the watched seat.
  auto parsed = parseCommandLine("eve$c$127.0.0.1$8000$T$0$$0$$$2");
  ASSERT_TRUE(std::holds_alternative<LaunchParameters>(parsed));
  const auto& p = std::get<LaunchParameters>(parsed);
  EXPECT_TRUE(p.spectatorMode);
  EXPECT_EQ(p.watchedSeat, 2);
  EXPECT_EQ(p.serverPort, 8000);
}

TEST(CommandLine, PortsTakeTheWholeUnsignedRange) {
  // 40000 is above the signed 16-bit maximum of 32767, and 65535 is the top of the unsigned range.
  auto parsed = parseCommandLine("alice$c$127.0.0.1$40000$T$5$127.0.0.1$65535$u$p$");
  ASSERT_TRUE(std::holds_alternative<LaunchParameters>(parsed));
  EXPECT_EQ(std::get<LaunchParameters>(parsed).serverPort, 40000);
  EXPECT_EQ(std::get<LaunchParameters>(parsed).proxyPort, 65535);
}

TEST(CommandLine, EmptyAndFaultyLines) {
  // Empty or all-space lines are not faults but a separate result.
  EXPECT_TRUE(std::holds_alternative<EmptyCommandLine>(parseCommandLine("")));
  EXPECT_TRUE(std::holds_alternative<EmptyCommandLine>(parseCommandLine("    ")));
  const std::string longText(256, 'u');
  for (const std::string& line : std::vector<std::string>{
           "alice$code$127.0.0.1$65536$T$0$$0$$$",  // port beyond 16 bits
           "alice$code$127.0.0.1$-1$T$0$$0$$$",     // negative port
           "alice$code$127.0.0.1$80x0$T$0$$0$$$",   // port not a number
           "alice$code$127.0.0.1$8000$T$direct$$0$$$",
           "alice$code$127.0.0.1$8000$T$0$$$$$",    // proxy port empty
           "alice$code$127.0.0.1$8000$T$0$$0$$",    // nine fields
           "alice$code$127.0.0.1$8000$T$0$$0$$$x",  // spectator seat not a number
           "alice$code$127.0.0.1$8000$T$0$$0$" + longText + "$$",
           "alice$code$127.0.0.1$8000$T$0$$0$$" + longText + "$",
       }) {
    EXPECT_TRUE(std::holds_alternative<LaunchFault>(parseCommandLine(line))) << line;
  }
}

TEST(LoginPacket, NameAndCodeAtTheirOffsets) {
  auto built = client::buildLoginPacket("bob", "xyz");
  ASSERT_TRUE(std::holds_alternative<Packet>(built));
  const Packet& p = std::get<Packet>(built);
  // Byte 3 carries the login command 18 and byte 4 is zero.
  EXPECT_EQ(p[3], 18);
  EXPECT_EQ(p[4], 0);
  EXPECT_EQ(p[16], 'b');
  EXPECT_EQ(p[18], 'b');
  // The name starts at offset 16 and the rest of its 16-byte field stays zero up to offset 32,
  // where the code starts.
  for (int i = 19; i < 32; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[32], 'x');
  EXPECT_EQ(p[34], 'z');
  EXPECT_EQ(p[35], 0);
  // A name that is not single-byte text cannot be put in the packet.
  EXPECT_TRUE(std::holds_alternative<LaunchFault>(client::buildLoginPacket("李", "x")));
}

// The lobby's view of a launch: restore asked, 22 posted, connect, login
// written, 771 posted; after the accepted login, the greeting and a
// keep-alive every 5 seconds; a departure naming the player ends it.
TEST_F(ClientTest, LaunchConnectsLogsInAndKeepsAlive) {
  // The load alone restores the lobby, shows the connecting line and the caption, and opens the
  // connection before the pump has run.
  client->load(kAliceLine);
  EXPECT_EQ(fake.lobby.restores(), 1);
  ASSERT_EQ(sysmsg(0), std::vector<std::string>{"正在连接服务器..."});
  EXPECT_EQ(client->scene().main("Location").caption, "Table 1");
  EXPECT_EQ(fake.socket.lastHost, "127.0.0.1");
  EXPECT_EQ(fake.socket.lastPort, 8000);

  fake.advance(300);
  // After 300 ms of pumping: 22 and 771 posted and one 272-byte login packet written.
  ASSERT_EQ(fake.lobby.posted, (std::vector<std::uint32_t>{22, 771}));
  ASSERT_EQ(written(), 1u);
  ASSERT_EQ(fake.socket.sendSizes, std::vector<std::size_t>{272});
  Packet login = fake.socket.packet(0);
  EXPECT_EQ(login[3], 18);
  EXPECT_EQ(wire::readSingleByteText(login, {16, 16}), "alice");
  EXPECT_EQ(wire::readSingleByteText(login, {32, 16}), "code123");
  EXPECT_TRUE(client->connection().loginPending);
  // The login code is cleared once the packet is out.
  EXPECT_TRUE(client->connection().launch.loginCode.empty());

  Packet ok = serverPacket(18, 1);
  // Byte 9 sets the missed-turn limit to 3 and byte 11 the default clock to 25 seconds.
  ok[9] = 3;
  ok[11] = 25;
  receive(ok);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"连接服务器成功！"});
  EXPECT_EQ(sysmsg(1), std::vector<std::string>{"欢迎进入www.velmora.example"});
  EXPECT_EQ(fake.lobby.posted.back(), 771u);
  EXPECT_TRUE(client->connection().loginConfirmed);
  EXPECT_FALSE(client->connection().loginPending);
  EXPECT_EQ(client->round().defaultClockSeconds, 25);
  EXPECT_EQ(client->play().missedTurnLimit, 3);

  // 15100 ms at one keep-alive every 5000 ms gives three, each with command 24.
  fake.advance(15'100);
  ASSERT_EQ(written(), 4u);  // login + three keep-alives
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(fake.socket.packet(i)[3], 24);

  receive(named(21, 0, "alice"));
  EXPECT_TRUE(fake.end.ended());
  // The client's own ended flag agrees with the platform's end.
  EXPECT_TRUE(client->ended());
  EXPECT_TRUE(fake.window.messageBoxes.empty());
}

TEST_F(ClientTest, NoArgumentsWithLobbyShowsTheWarningAndEnds) {
  client->load("");
  ASSERT_EQ(fake.window.messageBoxes.size(), 1u);
  EXPECT_EQ(fake.window.messageBoxes[0].title, "警告");
  EXPECT_EQ(fake.window.messageBoxes[0].text, "本游戏需从游戏大厅中启动！");
  EXPECT_TRUE(fake.end.ended());
  // No connection is attempted once the launch fails.
  EXPECT_EQ(fake.socket.connectCalls, 0);
}

TEST_F(ClientTest, NoLobbyEndsSilently) {
  fake.lobby.exists = false;
  client->load("");
  EXPECT_TRUE(fake.end.ended());
  EXPECT_TRUE(fake.window.messageBoxes.empty());
  // Once ended, events do nothing.
  fake.advance(1000);
  client->onLobbyMessage(22);
  EXPECT_EQ(fake.socket.connectCalls, 0);
  EXPECT_EQ(fake.end.reasons.size(), 1u);
}

TEST_F(ClientTest, SecondCopyWarnsRestoresTheLobbyAndEnds) {
  fake.window.otherInstance = true;
  client->load(kAliceLine);
  ASSERT_EQ(fake.window.messageBoxes.size(), 1u);
  EXPECT_EQ(fake.window.messageBoxes[0].text, "Velmora已经运行！");
  // The lobby is restored once before the client ends.
  EXPECT_EQ(fake.lobby.restores(), 1);
  EXPECT_TRUE(fake.end.ended());
  EXPECT_EQ(fake.socket.connectCalls, 0);
}

TEST_F(ClientTest, FaultyLaunchLineRestoresTheLobbyAndEndsWithoutMessage) {
  client->load("alice$code$127.0.0.1$70000$T$0$$0$$$");
  EXPECT_TRUE(fake.end.ended());
  EXPECT_EQ(fake.lobby.restores(), 2);  // the load's own, then the fault path's
  EXPECT_TRUE(fake.window.messageBoxes.empty());
  EXPECT_EQ(fake.socket.connectCalls, 0);
  // The end reason does not carry the login code from the line.
  EXPECT_EQ(fake.end.reasons[0].find("code"), std::string::npos);
}

TEST_F(ClientTest, OtherConnectModeStartsNoConnection) {
  // Connect mode 3 opens no socket: the client neither ends nor starts its TimerBong timer, and
  // the connecting line stays.
  launch("alice$code$127.0.0.1$8000$T$3$$0$$$");
  EXPECT_EQ(fake.socket.connectCalls, 0);
  EXPECT_FALSE(fake.end.ended());
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"正在连接服务器..."});
  EXPECT_FALSE(fake.timers.isEnabled("TimerBong"));
}

TEST_F(ClientTest, SpectatorLaunchConnectsAndRecordsTheSeat) {
  launch("eve$c$127.0.0.1$8000$T$0$$0$$$2");
  EXPECT_FALSE(fake.end.ended());
  EXPECT_TRUE(client->connection().launch.spectatorMode);
  // The watched seat from the line is stored as the local view's seat number, and the login is
  // still written.
  EXPECT_EQ(client->seating().info[0].seatNumber, 2);
  EXPECT_EQ(written(), 1u);
}

TEST_F(ClientTest, LongTableCaptionIsTwoPointsSmaller) {
  client->load("alice$code$127.0.0.1$8000$ABCDEFGHIJK$0$$0$$$");
  double eleven = client->scene().main("Location").fontSize;
  FakePlatform other;
  auto second = other.makeClient();
  second->load("alice$code$127.0.0.1$8000$ABCDEFGHIJ$0$$0$$$");
  // Eleven characters in the caption give a font two points smaller than ten characters do.
  EXPECT_EQ(second->scene().main("Location").fontSize - eleven, 2);
}

TEST_F(ClientTest, LoginWaitsForTheConnectionAndNeverWritesOnAClosedSocket) {
  fake.socket.connectDelayMs = 7000;  // longer than one bounded wait
  client->load(kAliceLine);
  fake.advance(4000);
  // After 4000 ms nothing is written and the login task is still armed, waiting for the
  // connection.
  EXPECT_EQ(written(), 0u);
  EXPECT_TRUE(client->connection().pump.on(PumpTask::LoginSend));
  fake.advance(4000);
  // Once the connection completes, within the next 4000 ms, exactly one login packet goes out.
  ASSERT_EQ(written(), 1u);
  EXPECT_EQ(fake.socket.packet(0)[3], 18);
  // 22 once for the attempt, 771 once for the login.
  EXPECT_EQ(fake.lobby.posted, (std::vector<std::uint32_t>{22, 771}));
  // The login task is disarmed and the connection watch takes over.
  EXPECT_FALSE(client->connection().pump.on(PumpTask::LoginSend));
  EXPECT_TRUE(client->connection().pump.on(PumpTask::ConnectionWatch));
}

}  // namespace
}  // namespace velmora::testing
