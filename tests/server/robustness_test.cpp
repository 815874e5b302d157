// Random and mutated packets never crash the server: after the storm a new
// player still logs in and is seated.
#include <gtest/gtest.h>

#include <random>

#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

TEST(Robustness, RandomAndMutatedPacketsNeverStopTheServer) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.botFillMs = 0;
  RunningServer server(settings, dir.path());
  std::mt19937 random(4242);
  auto byte = [&] { return static_cast<std::uint8_t>(random() & 0xFF); };

  // Before login: noise, partial packets, wrong commands.
  for (int i = 0; i < 20; ++i) {
    TestClient client(server.gamePort());
    std::vector<std::uint8_t> noise(1 + random() % 800);
    for (auto& b : noise) b = byte();
    client.sendBytes(noise);
  }

  // After login: every client command with random fields, and fully random
  // packets, in the middle of rounds with bots.
  const std::uint8_t commands[] = {2, 3, 7, 16, 18, 19, 24};
  for (int player = 0; player < 6; ++player) {
    TestClient client(server.gamePort());
    auto result = client.login(server.lobbyPort(), "fuzz" + std::to_string(player));
    ASSERT_TRUE(result);
    ASSERT_EQ((*result)[15], 1);
    Packet start = Packet::withCommand(16);
    start.setSubCommand(1);
    client.send(start);
    for (int i = 0; i < 300 && !client.closed(); ++i) {
      Packet p;
      for (auto& b : p.bytes) b = (random() % 4 == 0) ? byte() : 0;
      p.setCommand(random() % 100 == 0 ? byte() : commands[random() % std::size(commands)]);
      if (p.command() == 16 && p.subCommand() == 0) p.setSubCommand(1);  // stay at the table
      client.send(p);
      while (client.receive(0ms)) {
      }
    }
  }

  TestClient last(server.gamePort());
  auto result = last.login(server.lobbyPort(), "survivor");
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1);
  EXPECT_TRUE(last.waitFor(20));
}

}  // namespace
}  // namespace velmora::testing
