// The lobby API's table list: what somebody choosing a table may know of each
// one. Account names, coins and cards stay on the server.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/settings.h"
#include "server/table/table.h"

namespace velmora::server {

// "call", "bid", "grab": the names the command line and the table list use.
std::string_view callingName(CallingKind kind);

// {"tables":[{"table":N,"calling":NAME,"humans":H,"bots":B,"free":F,"round":BOOL}, ...]}
// in table number order; "free" counts the seats a human may take now (none
// while a round runs).
nlohmann::json describeTables(const std::vector<std::unique_ptr<Table>>& tables, const TableSettings& settings);

}  // namespace velmora::server
