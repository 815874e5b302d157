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
  std::string levelTitle;
  std::int32_t avatar = 0;
  std::int64_t coins = 0;
  std::int16_t seatNumber = 0;  // a spectator's watched seat for view 0
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::int32_t draws = 0;
  std::int32_t voice = 0;
  // Voice file naming: 0 female, any other value male (kept as received).
  std::uint8_t sex = 0;
  std::string voiceSet1;
  std::string voiceSet2;
  int voiceVariant = 0;  // 3 male, 2 female once a bid was announced; 0 before

  void clear() { *this = PlayerInfo{}; }
};

struct SeatingState {
  std::array<PlayerInfo, kSeats> info{};
  bool tableCleared = false;
  int seatedCount = 0;
  // Index 2: the start button does not react.
  std::array<bool, 8> buttonLocks{};
  bool startButtonPressed = false;  // AnNiu(2) shows its pressed picture
};

}  // namespace velmora::client
