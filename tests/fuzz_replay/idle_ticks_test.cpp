// Idle pump ticks taken in one step must leave the client exactly as ticking
// through them does. Every saved client dispatch input (whole rounds, lost
// connections, long waits, time-outs) is played twice, ticking and skipping,
// and everything the client did to the world and its pump is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "client/platform/timer_port.h"
#include "client_harness.h"

namespace velmora::fuzzing {
namespace {

struct Outcome {
  std::vector<std::uint8_t> written;
  std::vector<std::uint32_t> posted;
  std::vector<client::LobbyCommand> lobbyCommands;
  std::vector<std::string> ends, sounds, messageBoxes;
  std::map<std::string, std::string> files;
  std::int64_t now = 0;
  std::vector<std::pair<std::string, std::uint64_t>> timersFired;
  client::PumpState pump;
  int receiveIdleCount = 0;
  std::uint64_t dispatched = 0;
  std::uint64_t ticksSkipped = 0;
};

Outcome Play(const std::vector<std::uint8_t>& bytes, bool skip) {
  FuzzInput in(bytes.data(), bytes.size());
  ClientUnderFuzz c(!bytes.empty() && (bytes[0] & 4) != 0);
  c.fake.skipIdleTicks = skip;
  PlayClientScenario(c, in);
  // Time after the input: whatever it left running goes on for ten minutes.
  if (!c.ended()) c.fake.advance(600'000);
  Outcome o;
  o.written = c.fake.socket.written;
  o.posted = c.fake.lobby.posted;
  o.lobbyCommands = c.fake.lobby.commands;
  o.ends = c.fake.end.reasons;
  o.sounds = c.fake.sound.log;
  for (const auto& box : c.fake.window.messageBoxes) o.messageBoxes.push_back(box.title + "|" + box.text);
  o.files = c.fake.files.files;
  o.now = c.fake.clock.now;
  for (const auto& t : c.fake.timers.timers) o.timersFired.emplace_back(t.name, t.timer.fired);
  o.pump = c.client().connection().pump;
  o.receiveIdleCount = c.client().connection().receiveIdleCount;
  o.dispatched = c.client().connection().packetsDispatched;
  o.ticksSkipped = c.fake.ticksSkipped;
  return o;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(IdleTicks, SkippingThemChangesNothingTheClientDoes) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(VELMORA_CLIENT_CORPUS)) inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  ASSERT_FALSE(inputs.empty());
  std::uint64_t skippedTicks = 0;
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    const Outcome ticked = Play(bytes, false), skipped = Play(bytes, true);
    EXPECT_EQ(ticked.written, skipped.written);
    EXPECT_EQ(ticked.posted, skipped.posted);
    EXPECT_EQ(ticked.lobbyCommands, skipped.lobbyCommands);
    EXPECT_EQ(ticked.ends, skipped.ends);
    EXPECT_EQ(ticked.sounds, skipped.sounds);
    EXPECT_EQ(ticked.messageBoxes, skipped.messageBoxes);
    EXPECT_EQ(ticked.files, skipped.files);
    EXPECT_EQ(ticked.now, skipped.now);
    EXPECT_EQ(ticked.timersFired, skipped.timersFired);
    EXPECT_EQ(ticked.pump.flag, skipped.pump.flag);
    EXPECT_EQ(ticked.pump.counter, skipped.pump.counter);
    EXPECT_EQ(ticked.pump.runs, skipped.pump.runs);
    EXPECT_EQ(ticked.receiveIdleCount, skipped.receiveIdleCount);
    EXPECT_EQ(ticked.dispatched, skipped.dispatched);
    EXPECT_EQ(ticked.ticksSkipped, 0u);
    skippedTicks += skipped.ticksSkipped;
  }
  // The comparison means something only where ticks were skipped.
  EXPECT_GT(skippedTicks, 100'000u);
}

}  // namespace
}  // namespace velmora::fuzzing
