// One player's account as the tables see it: the profile of the seat packet
// and the counters a settlement changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::server {

struct Account {
  std::string name;        // account name: the key, plain ASCII, at most 16 bytes
  std::string nickname;    // UTF-8
  std::string avatar = "m1";
  int sex = 1;             // 0 female, 1 male
  std::string location;    // UTF-8
  std::string title;       // shown in brackets before the nickname, UTF-8
  std::int64_t points = 0;
  std::int64_t credit = 100;
  std::int64_t coins = 0;
  int level = 1;           // 1..40
  int logins = 0;
  int disconnections = 0;
  int wins = 0;
  int losses = 0;
  std::string voice1;
  std::string voice2;
  bool bot = false;
};

// The shown name of level 1..40 (out of range gives level 1's).
const std::string& levelTitle(int level);
// The level reached with `points`.
int levelForPoints(std::int64_t points, const std::array<std::int64_t, 40>& thresholds);
// Account names are plain ASCII letters, digits, '_' and '-', 1..16 bytes;
// names starting with "bot-" (in any case) belong to the server's bots.
bool isValidAccountName(const std::string& name);
bool isReservedAccountName(std::string_view name);

// Names are kept as they were first given but compared without case:
// "alice", "Alice" and "ALICE" are one account.
std::string accountKey(std::string_view name);
bool sameAccountName(std::string_view a, std::string_view b);
struct AccountNameHash {
  std::size_t operator()(std::string_view name) const;
};
struct AccountNameEqual {
  bool operator()(std::string_view a, std::string_view b) const { return sameAccountName(a, b); }
};

// A new account with the start grant, as both stores create it.
Account newAccount(const std::string& name, bool bot, std::int64_t startCoins,
                   const std::array<std::int64_t, 40>& thresholds);

}  // namespace velmora::server
