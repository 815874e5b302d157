// Who sits at the table: the seat packet (command 20), the profile it
// carries, and the information dialog shown over an avatar.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/results/player_info.h"
#include "wire/packet.h"

namespace velmora::client {

class TableClient;

void HandleSeatInfo(TableClient& client, const wire::Packet& packet);

// Fills `info` from a seat packet (every field but the voice variant).
void ParsePlayerInfo(PlayerInfo& info, const wire::Packet& packet);

// 0 below 20000 coins, 1 below 60000, 2 otherwise: picks the ready mark.
constexpr int WealthClass(double coins) { return coins < 20000 ? 0 : coins < 60000 ? 1 : 2; }

// 0..9 for the male avatars m1..m10, 10..19 for w1..w10; anything else falls
// back to the first avatar of its set.
int AvatarIndex(std::string_view code);

// The Information dialog for the player at `view` while the pointer is on
// its avatar.
void ShowInfoPanel(TableClient& client, int view);

}  // namespace velmora::client
