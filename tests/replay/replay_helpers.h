// What the replay tests play: rounds of the real server's table. A round
// played live at a real server by a table client with auto-play (its packet
// log on) against two bots, with the record the server kept of it; and
// rounds bots play alone at a table on virtual time. Also what a table
// shows, to compare one table with another.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "../client_e2e/bridged_client.h"
#include "client/replay/replay_driver.h"
#include "client/view/table_presentation.h"
#include "round_samples.h"
#include "server_fixture.h"
#include "table_fixture.h"
#include "test_client.h"

namespace velmora::testing {

using nlohmann::json;

// The score sheet as the table shows it: every list of the sheet, each
// seat's nickname and coins.
struct SheetShown {
  std::map<int, std::vector<std::string>> lists;
  std::vector<std::pair<std::string, std::int64_t>> players;
  bool operator==(const SheetShown&) const = default;
};

inline SheetShown sheetOf(client::TableClient& c) {
  SheetShown s;
  for (int list : {0, 1, 2, 4, 5, 6}) s.lists[list] = c.scene().control("Score", "State", list).lines;
  for (int v = 0; v < 3; ++v) s.players.emplace_back(c.seating().info[v].nickname, c.seating().info[v].coins);
  return s;
}

inline std::ostream& operator<<(std::ostream& out, const SheetShown& s) {
  for (const auto& [name, coins] : s.players) out << name << " " << coins << "; ";
  for (const auto& [list, lines] : s.lists) {
    out << "\n  list " << list << ":";
    for (const auto& l : lines) out << " [" << l << "]";
  }
  return out;
}

// Everything a scene shows, control by control, as text.
inline std::string sceneDigest(const client::Scene& scene) {
  std::ostringstream out;
  for (const client::Form& f : scene.forms())
    out << "form " << f.name << " " << f.visible << " " << f.left << "," << f.top << "\n";
  for (const client::Control& c : scene.controls()) {
    out << c.form << "." << c.name << "(" << c.index << ") " << c.visible << " " << c.enabled << " " << c.left << ","
        << c.top << " " << c.width << "x" << c.height << " p" << c.pictureId << " z" << c.zOrder << " '" << c.caption
        << "'";
    for (const auto& l : c.lines) out << " [" << l << "]";
    out << "\n";
  }
  return out.str();
}

// The first line that differs between two digests, both ways; empty when they agree.
inline std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(x, l)), moreToo = static_cast<bool>(std::getline(y, r));
    if (!more && !moreToo) return {};
    if (!more || !moreToo || l != r) return "line " + std::to_string(line) + ":\n  " + l + "\n  " + r;
  }
}

// A replay's view of the world: the fakes stand for the window, the speakers,
// the program folder and the end of the process.
struct ReplayRig {
  explicit ReplayRig(client::replay::ReplayScript script)
      : driver(std::move(script), {outside.window, outside.sound, outside.files, outside.end}, &presentation) {}
  fakes::FakePlatform outside;
  client::TablePresentation presentation;
  client::replay::ReplayDriver driver;
};

inline client::replay::ReplayScript scriptOf(client::replay::ReplayRead read) {
  if (auto* refusal = std::get_if<client::replay::ReplayRefusal>(&read)) {
    ADD_FAILURE() << "refused: " << refusal->what;
    return {};
  }
  return std::get<client::replay::ReplayScript>(std::move(read));
}

// Rounds bots play alone at a table of the server's, on virtual time: the
// settled ones' records.
inline std::vector<json> botRecords(server::CallingKind kind, int wildCards, std::size_t rounds, std::uint64_t seed) {
  auto settings = TableRig::defaults();
  settings.calling = kind;
  settings.wildCardCount = wildCards;
  settings.botThinkMs = 1;
  settings.redealMs = 1;
  TableRig rig(settings, seed);
  rig.table->fillWithBots();
  std::vector<json> records;
  for (int step = 0; step < 200000 && records.size() < rounds; ++step) {
    rig.scheduler.advance(std::chrono::milliseconds(1));
    while (!rig.host.rounds.empty()) {
      if (!rig.host.rounds.front().abandoned) records.push_back(keptDocument(rig.host.rounds.front().record));
      rig.host.rounds.erase(rig.host.rounds.begin());
    }
  }
  return records;
}

// One round at a real server, played by `account` with auto-play against
// two bots.
struct LiveRound {
  std::string log;      // the client's log.txt
  json record;          // the server's record of the round, from POST /api/round
  int seat = -1;        // the account's seat in it
  SheetShown shown;     // the score sheet the live client showed
};

inline std::optional<LiveRound> playLiveRound(server::CallingKind kind, const std::string& account) {
  TempDir dir;
  auto settings = testSettings();
  settings.table.calling = kind;
  RunningServer server(settings, dir.path());
  client::ClientConfig config;
  config.autoPlay = true;
  config.autoPlayPauseMs = 50;
  config.packetLog = true;
  BridgedClient player(account, config);
  const std::string code = seatCode(server.lobbyPort(), account);
  if (code.empty()) return std::nullopt;
  player.client->load(account + "$" + code + "$127.0.0.1$" + std::to_string(server.gamePort()) + "$Live$0$$0$$$");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!player.client->scene().form("Score").visible) {
    if (player.client->ended() || std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the live round did not reach its sheet: " << player.client->endReason();
      return std::nullopt;
    }
    player.step(server.gamePort());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  LiveRound round;
  round.shown = sheetOf(*player.client);
  round.log = player.fake.files.read("log.txt").value_or("");

  httplib::Client api("127.0.0.1", server.lobbyPort());
  const json who{{"account", account}, {"password", passwordOf(account)}};
  auto list = api.Post("/api/rounds", who.dump(), "application/json");
  if (!list || list->status != 200) return std::nullopt;
  const json rounds = json::parse(list->body)["rounds"];
  for (const json& r : rounds) {
    json ask = who;
    ask["id"] = r["id"];
    auto one = api.Post("/api/round", ask.dump(), "application/json");
    if (!one || one->status != 200) return std::nullopt;
    json record = json::parse(one->body);
    if (record.value("abandoned", false)) continue;
    round.record = std::move(record);
    break;
  }
  for (int s = 0; s < 3; ++s)
    if (round.record.contains("seats") && round.record["seats"][s]["account"] == account) round.seat = s;
  if (round.seat < 0) return std::nullopt;
  return round;
}

}  // namespace velmora::testing
