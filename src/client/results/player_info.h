// A seated player's profile as the seat packet gives it, and the flags of the
// time between rounds.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/round/table_state.h"

namespace velmora::client {

struct PlayerInfo {
  std::string nickname;  // UTF-8
  std::string avatarCode = "m1";  // m or w and a number 1..10
  std::uint8_t sex = 0;           // 0 female, otherwise male
  std::string location;
  // The packet's 64-bit numbers, held as doubles.
  double points = 0;
  double credit = 0;
  double coins = 0;
  double spare1 = 0;  // stored only
  std::string levelTitle;
  std::array<double, 3> spare{};  // stored only
  std::int32_t logins = 0;
  std::int32_t disconnections = 0;
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::string accountName;
  std::string bracketTitle;
  std::string voiceSet1;
  std::string voiceSet2;
  // 3 for a male and 2 for a female voice, set by every bidding packet; 0
  // before the first one. A new seat packet leaves it as it is.
  int voiceVariant = 0;
  double seatNumber = 0;  // a spectator's watched seat for view 0

  void clear() { *this = PlayerInfo{}; }
};

struct SeatingState {
  std::array<PlayerInfo, kSeats> info{};
  bool tableCleared = false;
  int seatedCount = 0;
  // Index 2: the start button does not react.
  std::array<bool, 9> buttonLocks{};
  bool startButtonPressed = false;  // AnNiu(2) shows its pressed picture
};

}  // namespace velmora::client
