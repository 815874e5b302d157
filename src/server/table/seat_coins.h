// A seat is for a player who can pay for losing: below the table's minimum
// coins the seat request and the login are refused, as the settlement would
// send such a player away again (a player at 0 coins would lose nothing and
// win normally).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "server/store/account.h"

namespace velmora::server {

// The reason an account may not sit, or nothing when it may.
std::optional<std::string> lacksCoinsToSit(const Account& account, std::int64_t minimumCoins);

}  // namespace velmora::server
