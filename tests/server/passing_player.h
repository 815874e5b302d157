// A player for the reconnection and spectator tests whose every move is
// fixed, so that two runs of one seeded round send the same packets: it gives
// up every call and passes every turn; when it must lead, the server refuses
// the pass and plays for it as for a silent player.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "test_client.h"

namespace velmora::testing {

struct PassingPlayer {
  TestClient* client = nullptr;
  int ownMask = 0;
  std::optional<Packet> settlement;

  void handle(const Packet& p) {
    switch (p.command()) {
      case 20:
        if (ownMask == 0) ownMask = p[6] & 7;
        break;
      case 3:
        if (p[15] == 16 && (p[6] & 7) == ownMask) {
          Packet giveUp = Packet::withCommand(3, static_cast<std::uint8_t>(ownMask));
          giveUp.setSubCommand(1);
          client->send(giveUp);
        }
        break;
      case 6:
        if (p[11] == ownMask) {
          Packet pass = Packet::withCommand(7, static_cast<std::uint8_t>(ownMask));
          pass.setSubCommand(1);
          client->send(pass);
        }
        break;
      case 9:
        settlement = p;
        break;
      default:
        break;
    }
  }

  void pressStart() {
    Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(ownMask));
    start.setSubCommand(1);
    client->send(start);
  }

  // Handles packets until `done` says so; false when the server falls silent.
  template <typename Done>
  bool playUntil(Done done, std::chrono::milliseconds quiet = 5s) {
    while (!done()) {
      auto p = client->receive(quiet);
      if (!p) return false;
      handle(*p);
    }
    return true;
  }
  bool playUntilSettled() {
    return playUntil([&] { return settlement.has_value(); });
  }
};

inline std::uint16_t tagOf(const Packet& p) { return static_cast<std::uint16_t>(p[260] | (p[261] << 8)); }

inline Packet reconnectLogin(const std::string& account, const std::string& code, std::uint16_t tag) {
  Packet p = loginPacket(account, code);
  p[4] = 28;
  p[261] = static_cast<std::uint8_t>(tag & 0xFF);
  p[262] = static_cast<std::uint8_t>(tag >> 8);
  return p;
}

// The packet without its ServerTag, to compare what two connections saw.
inline Packet untagged(Packet p) {
  p[260] = 0;
  p[261] = 0;
  return p;
}

}  // namespace velmora::testing
