// The explanatory lines of the score sheet: the bombs of the round and the
// doubling calls, exactly as the sheet writes them.
#pragma once

#include <string>
#include <vector>

namespace velmora::client {

// The line for one bomb of the log; empty when the pair adds nothing.
std::string BombLine(int type, int rank, bool roundHasWildCards);

// The doubling-call rows of one column.
std::vector<std::string> CallRows(bool isLandlord, int code, int landlordCode);

// "第一级" .. "第四十级" for levels 1..40; empty otherwise.
std::string LevelName(int level);

}  // namespace velmora::client
