// What the server relays and what it writes down: chat text cut at its end
// and made valid GBK, the log held back per noisy peer, and a coin ledger
// that accounts for every coin.
#include <gtest/gtest.h>

#include "server/store/account_store.h"
#include "server/table/chat_flood.h"
#include "server/table/chat_text.h"
#include "server/net/log_limiter.h"
#include "server_fixture.h"
#include "table_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

Packet chatWithBytes(const std::string& bytes) {
  Packet p = Packet::withCommand(19);
  for (std::size_t i = 0; i < bytes.size() && 16 + i < 216; ++i) p[16 + i] = static_cast<std::uint8_t>(bytes[i]);
  return p;
}

TEST(ChatText, EndsAtTheFirstZeroAndIsAlwaysValidGbk) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string sent, relayed;
  };
  const Case cases[] = {
      {"plain", "hello", "hello"},
      {"GBK", "\xC4\xE3\xBA\xC3", "\xC4\xE3\xBA\xC3"},
      {"after the terminator", "hi\0secret"s, "hi"},
      {"lead byte before the terminator", "ok\xB0\0secret"s, "ok?"},
      {"bad trail byte", "\x81\x20x", "? x"},
      {"never a lead byte", "a\xFF" "b", "a?b"},
      {"lead byte at the end of the field", std::string(199, 'a') + "\xB0", std::string(199, 'a') + "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(server::relayableChatText(chatWithBytes(c.sent)), c.relayed);
  }
}

TEST(ChatText, TheTableRelaysOnlyTheCleanText) {
  TableRig rig;
  rig.seatThreeHumans();
  using namespace std::string_literals;
  rig.table->onPacket(0, chatWithBytes("hi\xB0\0hidden"s));
  auto lines = rig.host.received(2, 19);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][16], 'h');
  EXPECT_EQ(lines[0][17], 'i');
  EXPECT_EQ(lines[0][18], '?');
  for (std::size_t i = 19; i < 216; ++i) ASSERT_EQ(lines[0][i], 0) << "byte " << i;
}

TEST(ChatFlood, LinesInQuickSuccessionGoOutAndOnlyAFloodIsCutAndLogged) {
  TableRig rig;
  rig.seatThreeHumans();
  auto relayed = [&] { return rig.host.received(2, 19).size(); };
  // Two lines in the same moment (Enter, then the send button) both go out.
  rig.table->onPacket(0, chatWithBytes("one"));
  rig.table->onPacket(0, chatWithBytes("two"));
  EXPECT_EQ(relayed(), 2u);
  // A flood: the rest of the burst goes out, then lines are dropped and the
  // log says so once.
  for (int i = 0; i < 30; ++i) rig.table->onPacket(0, chatWithBytes("spam"));
  EXPECT_EQ(relayed(), static_cast<std::size_t>(server::ChatFlood::kBurst));
  const auto floodLines = std::count_if(rig.host.logLines.begin(), rig.host.logLines.end(),
                                        [](const std::string& l) { return l.find("flood limit") != std::string::npos; });
  EXPECT_EQ(floodLines, 1);
  // Other senders are not held back, and the flooder may talk again soon.
  rig.table->onPacket(1, chatWithBytes("hi"));
  EXPECT_EQ(relayed(), static_cast<std::size_t>(server::ChatFlood::kBurst) + 1);
  rig.host.clock += std::chrono::milliseconds(server::ChatFlood::kRefillMs);
  rig.table->onPacket(0, chatWithBytes("back"));
  EXPECT_EQ(relayed(), static_cast<std::size_t>(server::ChatFlood::kBurst) + 2);
}

TEST(LogLimiter, HoldsBackLinesBeyondTheBurstAndSumsThemUp) {
  server::LogLimiter limiter(3, std::chrono::seconds(10));
  const auto t0 = server::LogLimiter::Clock::time_point{} + std::chrono::hours(1);
  int written = 0;
  for (int i = 0; i < 100; ++i) written += limiter.admit("10.0.0.1", t0);
  EXPECT_EQ(written, 3);
  EXPECT_TRUE(limiter.admit("10.0.0.2", t0)) << "another peer has its own burst";
  EXPECT_TRUE(limiter.expire(t0 + std::chrono::seconds(9)).empty()) << "the window is still open";
  auto summaries = limiter.expire(t0 + std::chrono::seconds(10));
  ASSERT_EQ(summaries.size(), 1u) << "the quiet peer needs no summary";
  EXPECT_NE(summaries[0].find("10.0.0.1: 97 more lines"), std::string::npos) << summaries[0];
  EXPECT_TRUE(limiter.admit("10.0.0.1", t0 + std::chrono::seconds(10))) << "a new window";
}

TEST(ServerLog, AStormOfRefusedPacketsWritesABoundedLog) {
  TempDir dir;
  RunningServer server(testSettings(), dir.path());
  // Connections that send nonsense before logging in, and a player who
  // plays out of turn again and again.
  for (int i = 0; i < 60; ++i) {
    TestClient noisy(server.gamePort());
    noisy.send(Packet::withCommand(7));
    noisy.waitForClose();
  }
  TestClient player(server.gamePort());
  ASSERT_TRUE(player.login(server.lobbyPort(), "storm"));
  Packet outOfTurn = Packet::withCommand(7);
  outOfTurn.setSubCommand(2);
  for (int i = 0; i < 500; ++i) player.send(outOfTurn);
  player.send(Packet::withCommand(24));
  std::this_thread::sleep_for(300ms);
  const auto before = server.logLines().size();
  EXPECT_LT(before, 60u) << "60 connections and 500 refusals from one address";
  server.advanceClock(std::chrono::seconds(11));
  std::this_thread::sleep_for(1500ms);
  EXPECT_TRUE(server.logContains("127.0.0.1: ")) << "a summary tells how many lines were held back";
  EXPECT_TRUE(server.logContains("more lines held back"));
}

}  // namespace
}  // namespace velmora::testing
