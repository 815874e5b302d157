// A round played live at a real server, replayed: its packet log and the
// record the server kept each play to the very score sheet the live client
// showed, and the record's packets are those the client received.
#include "replay_helpers.h"
#include "wire/commands.h"

namespace velmora::testing {
namespace {

using client::replay::ReadPacketLog;
using client::replay::ReadRoundRecord;

SheetShown replayedSheet(client::replay::ReplayRead read) {
  ReplayRig rig(scriptOf(std::move(read)));
  EXPECT_EQ(rig.driver.dryRun(), "");
  rig.driver.goTo(rig.driver.steps());
  EXPECT_TRUE(rig.driver.client().scene().form("Score").visible);
  EXPECT_EQ(rig.driver.connectAttempts(), 0);
  EXPECT_EQ(rig.outside.files.bytesWritten, 0u);
  return sheetOf(rig.driver.client());
}

// The table's events (deal, calling, plays, settlement) of a script.
std::vector<wire::Packet> tableEvents(const client::replay::ReplayScript& script) {
  std::vector<wire::Packet> events;
  for (const auto& step : script.steps)
    for (wire::Packet p : step.packets) {
      const auto c = p.command();
      if (c != 1 && c != 2 && c != 3 && c != 4 && c != 6 && c != 9) continue;
      // The session stamps its tag; the round number counts the table's rounds.
      p[wire::offset::kServerTag] = p[wire::offset::kServerTag + 1] = 0;
      if (c == 9) p[8] = p[9] = p[10] = p[11] = 0;
      events.push_back(p);
    }
  return events;
}

class ReplayLiveTest : public ::testing::TestWithParam<server::CallingKind> {};

TEST_P(ReplayLiveTest, TheLogAndTheRecordReplayToTheSheetTheClientShowed) {
  auto live = playLiveRound(GetParam(), "livia");
  ASSERT_TRUE(live.has_value());
  ASSERT_FALSE(live->shown.lists[0].empty());

  EXPECT_EQ(replayedSheet(ReadPacketLog(live->log, std::nullopt)), live->shown) << "from the packet log";
  EXPECT_EQ(replayedSheet(ReadRoundRecord(live->record.dump(), live->seat)), live->shown) << "from the record";

  // The packets written from the record are those the server sent.
  const auto fromLog = scriptOf(ReadPacketLog(live->log, std::nullopt));
  const auto fromRecord = scriptOf(ReadRoundRecord(live->record.dump(), live->seat));
  auto sent = tableEvents(fromLog);
  // The log may hold rounds everybody gave up before this one.
  std::size_t lastDeal = 0;
  for (std::size_t i = 0; i < sent.size(); ++i)
    if (sent[i].command() == 1) lastDeal = i;
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(lastDeal));
  const auto written = tableEvents(fromRecord);
  ASSERT_EQ(written.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i)
    EXPECT_EQ(written[i].bytes, sent[i].bytes) << "packet " << i << " (command " << int(sent[i].command()) << ")";
}

INSTANTIATE_TEST_SUITE_P(Protocols, ReplayLiveTest,
                         ::testing::Values(server::CallingKind::CallLandlord, server::CallingKind::ScoreBidding,
                                           server::CallingKind::BlindGrab),
                         [](const auto& info) {
                           switch (info.param) {
                             case server::CallingKind::ScoreBidding: return std::string("bid");
                             case server::CallingKind::BlindGrab: return std::string("grab");
                             default: return std::string("call");
                           }
                         });

}  // namespace
}  // namespace velmora::testing
