// Which bots a table gets, and the helpers of the bots' turns.
#pragma once

#include "bots/level.h"
#include "server/settings.h"

namespace velmora::server {

// The bots' level at table `tableId`: `botLevel`, or the tables take the
// levels of `botLevels` in turn. With mixed calling the level changes every
// kCallingKinds tables, so the first 3 x levels tables hold every pairing of
// protocol and level.
bots::BotLevel botLevelOf(int tableId, const TableSettings& settings);

// "easy,normal,hard" -> the levels in that order; false for an empty list or
// an unknown name.
bool parseBotLevels(const std::string& text, std::vector<bots::BotLevel>& levels);

}  // namespace velmora::server
