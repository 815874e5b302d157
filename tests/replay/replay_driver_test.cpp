// The replay driver on rounds the server's table played: every protocol to
// its score sheet with the opponents' hands open, going back as a fresh run,
// the speeds, and the records and logs it refuses.
#include <set>

#include "client/view/picture_ids.h"
#include "wire/commands.h"

#include "replay_helpers.h"

namespace velmora::testing {
namespace {

using cards::CardValue;
using client::replay::ReadPacketLog;
using client::replay::ReadRoundRecord;
using client::replay::ReplayDriver;
using client::replay::ReplayRefusal;

// The name is used as the record cache key and as the trace label. The kind and wild card count
// are passed to botRecords.
struct Protocol {
  server::CallingKind kind;
  const char* name;
  int wildCards;
};
constexpr Protocol kProtocols[] = {
    {server::CallingKind::CallLandlord, "call", 4},
    {server::CallingKind::ScoreBidding, "bid", 0},
    {server::CallingKind::BlindGrab, "grab", 4},
};

// Records are cached per protocol name in a function-local static map, so each protocol's bot
// round is played at most once across all tests. The returned reference stays valid because map
// nodes never move. An empty result is cached as a null json, which the callers reject with
// is_object.
const json& recordOf(const Protocol& p) {
  static std::map<std::string, json> records;
  auto it = records.find(p.name);
  if (it == records.end()) {
    auto played = botRecords(p.kind, p.wildCards, 1, 7);
    it = records.emplace(p.name, played.empty() ? json() : played.front()).first;
  }
  return it->second;
}

// The step after which `plays` plays of the record have been made.
int stepAfterPlays(const json& record, std::size_t plays) {
  // Step 1 is the deal, followed by one step per call and then one per play. With 3 calls and 4
  // plays made, the result is 1 + 3 + 4 = 8.
  return 1 + static_cast<int>(record["calls"].size() + plays);
}

TEST(ReplayDriverTest, EveryProtocolPlaysToItsSheetWithTheHandsOpen) {
  for (const Protocol& p : kProtocols) {
    SCOPED_TRACE(p.name);
    const json& record = recordOf(p);
    ASSERT_TRUE(record.is_object());
    // Each of the three seats replays the same record as the own seat.
    for (int seat = 0; seat < 3; ++seat) {
      SCOPED_TRACE("seat " + std::to_string(seat));
      ReplayRig rig(scriptOf(ReadRoundRecord(record.dump(), seat)));
      ReplayDriver& d = rig.driver;
      // The deal, each call, each play, the settlement.
      ASSERT_EQ(d.steps(), 1 + static_cast<int>(record["calls"].size() + record["plays"].size()) + 1);
      EXPECT_EQ(d.dryRun(), "");

      // At the deal every hand shows its faces, the own one too.
      d.goTo(1);
      {
        client::TableClient& c = d.client();
        const int back = c.view().pictures.cardPictures[client::pictures::kCardBack];
        for (int view = 0; view < 3; ++view) {
          const auto& slot = c.round().slots[view];
          // An opponent's cards begin at its played count in slot.cards, while the own hand begins
          // at 0.
          const int first = view == 0 ? 0 : c.play().opponentPlayedCount[view];
          // Each hand holds 17 cards at the deal.
          ASSERT_EQ(slot.cardCount, 17) << "view " << view;
          // Each card is checked against the card-back picture, so no hand is shown face down.
          for (int j = first; j < first + slot.cardCount; ++j)
            EXPECT_NE(c.scene().main(client::CardRowName(view), slot.cards[j].imageIndex).pictureId, back)
                << "view " << view << " card " << j;
        }
      }

      // Half way through the plays: every hand as the record has it then.
      const std::size_t half = record["plays"].size() / 2;
      d.goTo(stepAfterPlays(record, half));
      client::TableClient& c = d.client();
      // The expected hands are rebuilt from the record: each seat's dealt hand, the bottom cards
      // added to the landlord, minus the first half of the plays.
      std::array<std::multiset<CardValue>, 3> held;
      const int landlord = record["landlord"];
      for (int s = 0; s < 3; ++s)
        for (const json& v : record["seats"][s]["hand"]) held[s].insert(v.get<CardValue>());
      for (const json& v : record["bottom"]) held[landlord].insert(v.get<CardValue>());
      for (std::size_t i = 0; i < half; ++i)
        for (const json& v : record["plays"][i]["cards"])
          held[record["plays"][i]["seat"].get<int>()].erase(held[record["plays"][i]["seat"].get<int>()].find(v.get<CardValue>()));
      EXPECT_EQ(c.round().slots[0].cardCount, static_cast<int>(held[seat].size())) << "the own hand";
      for (int view = 1; view < 3; ++view) {
        // seatMask maps the view to the seat whose expected hand it must match.
        const int s = client::BitIndex(c.round().slots[view].seatMask);
        const auto& slot = c.round().slots[view];
        const int first = c.play().opponentPlayedCount[view];
        std::multiset<CardValue> shown;
        for (int j = 0; j < slot.cardCount; ++j) {
          shown.insert(slot.cards[first + j].value);
          EXPECT_TRUE(c.scene().main(client::CardRowName(view), slot.cards[first + j].imageIndex).visible);
        }
        EXPECT_EQ(shown, held[s]) << "the open hand of seat " << s;
        // The fan images are indexed from 0 for the two opponents, hence view - 1.
        EXPECT_FALSE(c.scene().main("shanImage", view - 1).visible) << "a face-down fan over the open hand";
      }
      // The step caption starts with "<step> / <steps> ".
      EXPECT_TRUE(c.scene().main("ReplayStep").caption.starts_with(std::to_string(d.step()) + " / " +
                                                                    std::to_string(d.steps()) + " "))
          << c.scene().main("ReplayStep").caption;

      d.goTo(d.steps());
      EXPECT_TRUE(d.client().scene().form("Score").visible);
      // Reaching the score sheet does not end the client.
      EXPECT_FALSE(d.client().ended()) << d.client().endReason();
      // Offline and read-only.
      EXPECT_EQ(d.connectAttempts(), 0);
      // A replay writes no file and opens no connection.
      EXPECT_EQ(rig.outside.files.bytesWritten, 0u);
      EXPECT_TRUE(rig.outside.files.files.empty());
      EXPECT_FALSE(rig.outside.end.ended());
    }
  }
}

// Each seat shows "[title] nickname" as the live table did; a record from
// before titles were kept shows the nickname alone, not "[] nickname".
TEST(ReplayDriverTest, SeatsShowTheRecordsTitlesAndNoEmptyBracketWithoutThem) {
  // The cached record is copied because both the titled and untitled versions are changed below.
  json titled = recordOf(kProtocols[0]);
  ASSERT_TRUE(titled.is_object());
  const char* titles[] = {"新手", "电脑", "高手"};
  json untitled = titled;
  for (int s = 0; s < 3; ++s) {
    titled["seats"][s]["title"] = titles[s];
    // The untitled version loses the key entirely, not just its value.
    untitled["seats"][s].erase("title");
  }
  for (const json* record : {&titled, &untitled}) {
    SCOPED_TRACE(record == &titled ? "with titles" : "without titles");
    ReplayRig rig(scriptOf(ReadRoundRecord(record->dump(), 0)));
    rig.driver.goTo(1);
    client::TableClient& c = rig.driver.client();
    for (int view = 0; view < 3; ++view) {
      // The record is read from seat 0, so view 0 is seat 0 and the opponents' seats come from
      // their masks.
      const int s = view == 0 ? 0 : client::BitIndex(c.round().slots[view].seatMask);
      const std::string nickname = (*record)["seats"][s]["nickname"];
      EXPECT_EQ(c.scene().main("Nid", view).caption,
                record == &titled ? "[" + std::string(titles[s]) + "] " + nickname : nickname)
          << "view " << view;
    }
  }
}

// The same step is reached three ways: by playing and stepping back, by stepping on one at a time,
// and by goTo. The scene digests must match.
TEST(ReplayDriverTest, GoingBackIsAFreshRunToThatStep) {
  const json& record = recordOf(kProtocols[2]);
  ASSERT_TRUE(record.is_object());
  // The record is read with no seat given.
  const auto script = scriptOf(ReadRoundRecord(record.dump(), std::nullopt));
  // Played in uneven slices of the viewer's time, at ×2, then one step back.
  ReplayRig played(script);
  played.driver.start();
  played.driver.setSpeed(2);
  played.driver.setPlaying(true);
  const int target = played.driver.steps() / 2;
  // The slices run 37, 148, 259, 370 and 481 ms and then repeat, until the step passes the
  // midpoint.
  for (int slice = 0; played.driver.step() < target + 1; ++slice) played.driver.advance(37 + slice % 5 * 111);
  const int reached = played.driver.step();
  played.driver.stepBack();
  EXPECT_EQ(played.driver.step(), reached - 1);
  // A step back also stops playing.
  EXPECT_FALSE(played.driver.playing());

  // The same step reached by stepping on one at a time, and straight away.
  ReplayRig stepped(script);
  stepped.driver.start();
  stepped.driver.setSpeed(2);
  while (stepped.driver.step() < reached - 1) stepped.driver.stepOn();
  ReplayRig jumped(script);
  jumped.driver.setSpeed(2);
  jumped.driver.goTo(reached - 1);

  const std::string back = sceneDigest(played.driver.client().scene());
  // An empty first difference means the two scene digests are identical.
  EXPECT_EQ(firstDifference(back, sceneDigest(stepped.driver.client().scene())), "") << "stepped on";
  EXPECT_EQ(firstDifference(back, sceneDigest(jumped.driver.client().scene())), "") << "gone to";
  // And a step on from there is the step that was left.
  played.driver.stepOn();
  EXPECT_EQ(played.driver.step(), reached);
}

// Worked case: at ×2, 3 s of viewer time is 6 s of replay clock. Steps fall due at 1000, 2500,
// 4000 and 5500 ms, giving 4. At ×4 the 12 s reach 1000 + 1500 × 7 ms, giving 8.
TEST(ReplayDriverTest, TheSpeedMovesTheReplayClockAndAPauseHoldsIt) {
  const auto script = scriptOf(ReadRoundRecord(recordOf(kProtocols[0]).dump(), std::nullopt));
  struct Case {
    int speed;
    int pressesFaster;  // + presses after setting the speed
    int stepsAfter3s;   // steps due within 3 s of the viewer's time
  };
  // Step k is due at 1000 + 1500 (k - 1) ms of the replay clock.
  for (const Case& c : {Case{1, 0, 2}, Case{2, 0, 4}, Case{4, 0, 8}, Case{1, 5, 8}}) {
    ReplayRig rig(script);
    rig.driver.start();
    rig.driver.setSpeed(c.speed);
    for (int i = 0; i < c.pressesFaster; ++i) rig.driver.faster();
    rig.driver.setPlaying(true);
    // Thirty ticks of 100 ms make 3 s of viewer time.
    for (int i = 0; i < 30; ++i) rig.driver.advance(100);
    EXPECT_EQ(rig.driver.step(), c.stepsAfter3s) << "speed " << c.speed << " and " << c.pressesFaster << " presses";
    rig.driver.togglePlay();
    // While paused, a whole minute of viewer time adds no step.
    rig.driver.advance(60'000);
    EXPECT_EQ(rig.driver.step(), c.stepsAfter3s) << "paused";
  }
  ReplayRig rig(script);
  rig.driver.setSpeed(4);
  // Three presses of "slower" from ×4 end at ×1.
  for (int i = 0; i < 3; ++i) rig.driver.slower();
  EXPECT_EQ(rig.driver.speed(), 1);
}

// The first problem of a record, named before anything is shown.
TEST(ReplayDriverTest, RecordsThatDoNotAddUpAreRefused) {
  const json good = recordOf(kProtocols[0]);
  ASSERT_TRUE(good.is_object());
  const int landlord = good["landlord"];
  // The first real play, and a card its player never held.
  std::size_t firstPlay = 0;
  while (good["plays"][firstPlay]["cards"].empty()) ++firstPlay;
  const int player = good["plays"][firstPlay]["seat"];
  // The first card of the next seat's hand was dealt to someone else, so the player cannot hold
  // it.
  const json foreign = good["seats"][(player + 1) % 3]["hand"][0];

  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    std::optional<int> seat;
    const char* named;  // part of the refusal
  };
  const Case cases[] = {
      {"a card dealt twice", [](json& r) { r["seats"][1]["hand"][0] = r["seats"][0]["hand"][0]; }, {}, "dealt twice"},
      {"a card the player does not hold", [&](json& r) { r["plays"][firstPlay]["cards"][0] = foreign; }, {},
       "card not held"},
      {"a play the rules refuse", [&](json& r) { r["plays"][firstPlay]["type"] = r["plays"][firstPlay]["type"].get<int>() == 1 ? 2 : 1; },
       {}, "refused"},
      {"an unknown protocol", [](json& r) { r["protocol"] = "auction"; }, {}, "protocol is not"},
      {"an unknown call", [](json& r) { r["calls"][0]["kind"] = "shout"; }, {}, "calls[0].kind"},
      // The first caller answers twice.
      {"a call out of turn", [](json& r) { r["calls"].insert(r["calls"].begin() + 1, r["calls"][0]); }, {}, "calls[1]"},
      {"a call after the calling", [](json& r) { r["calls"].push_back(r["calls"].back()); }, {}, "after the calling ended"},
      {"a landlord the calls did not choose", [&](json& r) {
         // The only call comes from the seat two after the landlord, so the calls choose a seat
         // other than the recorded landlord.
         r["calls"] = json::array({{{"seat", (landlord + 2) % 3}, {"kind", "call"}, {"value", 1}}});
       }, {}, "landlord"},
      {"a base score out of range", [](json& r) { r["base_score"] = -5; }, {}, "base_score = -5"},
      {"a level out of range", [](json& r) { r["settlement"][0]["level"] = 99; }, {}, "level = 99"},
      {"a flag that is not a flag", [](json& r) { r["spring"] = "yes"; }, {}, "spring is not true or false"},
      {"a round without its last play", [](json& r) { r["plays"].erase(r["plays"].size() - 1); }, {}, "played out"},
      {"a seat that is not at the table", [](json&) {}, 3, "seat 3"},
  };
  for (const Case& c : cases) {
    json bad = good;
    c.spoil(bad);
    // The read returns either a script or a refusal. Each spoiled record must give a refusal whose
    // text contains the named fragment.
    auto read = ReadRoundRecord(bad.dump(), c.seat);
    auto* refusal = std::get_if<ReplayRefusal>(&read);
    ASSERT_NE(refusal, nullptr) << c.what;
    EXPECT_NE(refusal->what.find(c.named), std::string::npos) << c.what << ": " << refusal->what;
  }
  // Truncated input fails before any checks on the content and gets this exact message.
  auto read = ReadRoundRecord("{\"seats\": [", std::nullopt);
  ASSERT_TRUE(std::holds_alternative<ReplayRefusal>(read));
  EXPECT_EQ(std::get<ReplayRefusal>(read).what, "the record is not JSON");
}

// Builds a log in the client's line format: one received line per packet, then a fixed sent line.
// With seatPackets false, SeatInfo packets are dropped, which gives a log with no seat packet.
std::string logOf(const client::replay::ReplayScript& script, bool seatPackets = true) {
  std::string log;
  for (const auto& step : script.steps)
    for (const wire::Packet& p : step.packets) {
      if (!seatPackets && p.command() == wire::toByte(wire::Command::SeatInfo)) continue;
      log += "接收指令：";
      for (auto b : p.bytes) log += std::to_string(b) + " ";
      log += "\n发送指令：0 0 0 7\n";
    }
  return log;
}

TEST(ReplayDriverTest, PacketLogsThatCannotBeReadAreRefused) {
  const auto script = scriptOf(ReadRoundRecord(recordOf(kProtocols[1]).dump(), 1));
  const std::string log = logOf(script);
  // The log as the client would have written it reads back to the seat it was written at.
  auto read = ReadPacketLog(log, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<client::replay::ReplayScript>(read)) << std::get<ReplayRefusal>(read).what;
  EXPECT_EQ(std::get<client::replay::ReplayScript>(read).seat, 1);

  std::string longByte = log;
  // The first space after the first received prefix becomes " 300 ", which puts a 300 after the
  // first byte.
  longByte.replace(longByte.find(' ', longByte.find("接收指令：")), 1, " 300 ");
  struct Case {
    const char* what;
    std::string log;
    std::optional<int> seat;
    const char* named;
  };
  const Case cases[] = {
      {"a line cut short", "接收指令：1 2 3\n", {}, "line 1: byte 3"},
      {"a byte above 255", longByte, {}, "is not a number from 0 to 255"},
      {"nothing received", "发送指令：1 2 3\n", {}, "no received packet"},
      {"no seat packet", logOf(script, false), {}, "no seat packet"},
      {"another seat", log, 2, "received at seat 1, not at seat 2"},
  };
  for (const Case& c : cases) {
    auto bad = ReadPacketLog(c.log, c.seat);
    auto* refusal = std::get_if<ReplayRefusal>(&bad);
    ASSERT_NE(refusal, nullptr) << c.what;
    EXPECT_NE(refusal->what.find(c.named), std::string::npos) << c.what << ": " << refusal->what;
  }
}

}  // namespace
}  // namespace velmora::testing
