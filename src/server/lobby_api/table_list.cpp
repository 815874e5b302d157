/*
 * Turns the live tables into the lobby's JSON list, one object per table in the vector's order.
 * Each object holds counts read from the Table, plus the calling and bot level derived from the
 * table's id and the settings.
 */
#include "server/lobby_api/table_list.h"

#include <array>

#include "server/table/bot_driver.h"
#include "server/table/calling.h"

namespace velmora::server {

std::string_view callingName(CallingKind kind) {
  // In the order of CallingKind.
  static constexpr std::array<std::string_view, 3> kNames{"call", "bid", "grab"};
  const auto index = static_cast<std::size_t>(kind);
  // A kind outside the three names gives "unknown".
  return index < kNames.size() ? kNames[index] : std::string_view("unknown");
}

nlohmann::json describeTables(const std::vector<std::unique_ptr<Table>>& tables, const TableSettings& settings) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& table : tables) {
    const int humans = table->humanCount();
    const int seated = table->occupiedCount();
    // Free seats count down from 3: with 1 human and 1 bot, free is 1; it is 0 whenever
    // hasRoomForHuman() is false.
    list.push_back({{"table", table->id()},
                    {"calling", callingName(callingKindOf(table->id(), settings))},
                    {"humans", humans},
                    {"bots", seated - humans},
                    {"free", table->hasRoomForHuman() ? 3 - seated : 0},
                    {"round", table->roundInProgress()},
                    {"bot_level", bots::NameOf(botLevelOf(table->id(), settings))}});
  }
  return nlohmann::json{{"tables", std::move(list)}};
}

}  // namespace velmora::server
