// Connections under pressure: a peer that never reads, connections that
// never log in, and a process out of descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <asio.hpp>
#include <atomic>
#include <filesystem>
#include <thread>

#include "server/net/session.h"
#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// A socket on loopback whose receive buffer is as small as the kernel allows
// and that is never read.
struct DeafPeer {
  explicit DeafPeer(asio::io_context& io) : socket(io) {}
  void connect(std::uint16_t port) {
    socket.open(asio::ip::tcp::v4());
    socket.set_option(asio::socket_base::receive_buffer_size(1));
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
  }
  asio::ip::tcp::socket socket;
};

TEST(SessionTest, AnOverflowingSendNeverRunsTheCloseHandlerInsideTheSend) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  DeafPeer peer(io);
  peer.connect(acceptor.local_endpoint().port());
  auto session = std::make_shared<server::Session>(acceptor.accept(), 1, [] { return std::chrono::steady_clock::now(); },
                                                   server::SessionLimits{4, 4096});
  bool closed = false;
  bool closedDuringSends = false;
  session->start([](server::Session&, const wire::Packet&) {}, [&](server::Session&) { closed = true; });
  asio::post(io, [&] {
    // As a table's broadcast would: many sends in one action.
    for (int i = 0; i < 1000; ++i) {
      session->send(Packet::withCommand(6));
      closedDuringSends = closedDuringSends || closed;
    }
  });
  io.run_for(2s);
  EXPECT_FALSE(closedDuringSends) << "the close handler ran inside a send";
  EXPECT_TRUE(closed) << "the peer that never reads is cut off";
}

Packet startPress() {
  Packet p = Packet::withCommand(16);
  p.setSubCommand(1);
  return p;
}

// Presses start, takes the landlord role when asked and sends a play the
// server refuses (so it acts for the player at once): rounds run as fast as
// the server goes.
std::vector<std::uint8_t> eagerMoves() {
  Packet call = Packet::withCommand(3);
  call.setSubCommand(16);
  Packet badPlay = Packet::withCommand(7);
  badPlay.setSubCommand(2);
  std::vector<std::uint8_t> bytes;
  for (const Packet& p : {startPress(), call, badPlay}) bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
  return bytes;
}

TEST(ConnectionTest, APeerThatNeverReadsIsCutOffAndTheTableGoesOn) {
  TempDir dir;
  auto settings = testSettings();
  settings.sendQueuePackets = 32;
  settings.socketSendBufferBytes = 4096;
  settings.table.botFillMs = 300;  // both humans sit before the bot comes
  settings.reconnectHoldSeconds = 1;  // cut off mid-round, its seat waits a moment for a reconnect
  RunningServer server(settings, dir.path());

  asio::io_context io;
  DeafPeer deaf(io);
  deaf.connect(server.gamePort());
  Packet login = loginPacket("deaf", seatCode(server.lobbyPort(), "deaf"));
  asio::write(deaf.socket, asio::buffer(login.bytes));
  TestClient reader(server.gamePort());
  ASSERT_TRUE(reader.login(server.lobbyPort(), "reader"));

  // Both play as fast as they can; the deaf one never reads a byte.
  const auto moves = eagerMoves();
  bool cutOff = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!cutOff && std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    asio::write(deaf.socket, asio::buffer(moves), ignored);
    reader.sendBytes(moves);
    while (auto p = reader.receive(2ms)) {
      // The deaf player's departure: mid-round, or between rounds.
      if ((p->command() == 16 && p->subCommand() == 1) || p->command() == 21) cutOff = true;
    }
    if (reader.closed()) break;
  }
  ASSERT_FALSE(reader.closed());
  ASSERT_TRUE(cutOff) << "the deaf player was never cut off";
  // The connection line may be held back by the per-address log limit (both
  // peers share 127.0.0.1 and their refusals fill it); the table's own line
  // about the departure never is.
  EXPECT_TRUE(server.logContains("(deaf) left")) << "the departure is in the log";

  // Every table is in a state it can go on from, and the server still seats.
  server.onLoop([](server::Server& s) {
    for (const auto& table : s.tables()) {
      if (table->phase() == server::Phase::Waiting) continue;
      EXPECT_GE(table->landlord() + (table->phase() == server::Phase::Calling ? 1 : 0), 0);
      for (int seat = 0; seat < 3; ++seat) EXPECT_TRUE(table->occupied(seat));
    }
  });
  TestClient late(server.gamePort());
  auto result = late.login(server.lobbyPort(), "late");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
}

TEST(ConnectionTest, ConnectionsThatDoNotLogInAreCappedWithoutHarmToPlayers) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.botFillMs = 60'000;
  settings.maxUnloggedPerAddress = 4;
  RunningServer server(settings, dir.path());
  TestClient alice(server.gamePort());
  ASSERT_TRUE(alice.login(server.lobbyPort(), "alice"));

  std::vector<std::unique_ptr<TestClient>> idle;
  for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<TestClient>(server.gamePort()));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(idle[i]->waitForClose()) << "the oldest idle connection " << i << " makes room";
  for (int i = 6; i < 10; ++i) EXPECT_FALSE(idle[i]->waitForClose(200ms)) << "connection " << i << " is within the cap";

  alice.send(startPress());
  EXPECT_TRUE(alice.waitFor(23)) << "the logged-in player is still served";

  // Those that never log in go after the login time.
  server.advanceClock(std::chrono::seconds(settings.loginSeconds + 1));
  for (int i = 6; i < 10; ++i) EXPECT_TRUE(idle[i]->waitForClose()) << "connection " << i;
  EXPECT_FALSE(alice.waitForClose(1500ms));
}

// Fills the server's descriptor table from another process, so that accepting
// fails for lack of descriptors while connections wait in the backlog.
TEST(ConnectionTest, OutOfDescriptorsTheAcceptLoopBacksOff) {
  TempDir dir;
  RunningServer server(testSettings(), dir.path());
  // The other process connects half a second later, under its own limit.
  const std::string script = "import socket,time\ntime.sleep(0.5)\ns=[socket.create_connection(('127.0.0.1'," +
                             std::to_string(server.gamePort()) + ")) for _ in range(40)]\ntime.sleep(3)\n";
  const std::string command = "python3 -c \"" + script + "\" &";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::size_t open = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = open + 8;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::this_thread::sleep_for(1500ms);
  std::uint64_t early = 0, late = 0;
  server.onLoop([&](server::Server& s) { early = s.acceptFailures(); });
  std::this_thread::sleep_for(1s);
  server.onLoop([&](server::Server& s) { late = s.acceptFailures(); });
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  ASSERT_GT(late, 0u) << "accepting did fail for lack of descriptors";
  EXPECT_LE(late - early, 20u) << "a second of failing accepts is a few retries, not a spin";
  std::this_thread::sleep_for(2s);  // the other process ends and its connections go
  TestClient after(server.gamePort());
  auto result = after.login(server.lobbyPort(), "after");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
}

}  // namespace
}  // namespace velmora::testing
