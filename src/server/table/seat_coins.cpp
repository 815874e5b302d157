/*
 * Decides whether an account may take a seat. Bots are never refused; a human holding fewer coins
 * than the minimum gets a refusal that states both amounts.
 */
#include "server/table/seat_coins.h"

namespace velmora::server {

std::optional<std::string> lacksCoinsToSit(const Account& account, std::int64_t minimumCoins) {
  if (account.bot || account.coins >= minimumCoins) return std::nullopt;
  // For example, 50 coins against a minimum of 100 gives "... 50 held, 100 needed".
  return "not enough coins to sit at a table: " + std::to_string(account.coins) + " held, " +
         std::to_string(minimumCoins) + " needed";
}

}  // namespace velmora::server
