// A player over a real connection that plays one round as a client would:
// takes the landlord role when asked, chooses its plays with the bot policy
// and sends real play packets, and keeps the settlement.
#pragma once

#include <optional>
#include <set>

#include "hand_in_play.h"
#include "test_client.h"

namespace velmora::testing {

struct ScriptedPlayer {
  TestClient& client;
  int ownMask = 0;
  HandInPlay held;
  std::set<int> playedIds;
  std::optional<Packet> settlement;

  void handle(const Packet& p) {
    switch (p.command()) {
      case 20:
        if (ownMask == 0) ownMask = p[6] & 7;
        break;
      case 1:
        held.deal(p);
        playedIds.clear();
        break;
      case 3:
        if (p[11] == 16 && p[9] == ownMask) {
          held.takeBottom(p);
        } else if (p[15] != 0 && p[15] != 250 && (p[6] & 7) == ownMask) {
          Packet answer = Packet::withCommand(3, static_cast<std::uint8_t>(ownMask));
          answer.setSubCommand(16);
          client.send(answer);
        }
        break;
      case 6:
        for (cards::CardValue c : cardsAt(p, 20, std::min<int>(p[17], cards::kMaxPlayCards))) playedIds.insert(cards::CardIdOf(c));
        held.applyRelay(p, ownMask);
        if (auto play = held.answer(p, ownMask)) client.send(*play);
        break;
      case 9:
        settlement = p;
        break;
      default:
        break;
    }
  }

  bool playUntilSettled() {
    while (!settlement) {
      auto p = client.receive(10s);
      if (!p) return false;
      handle(*p);
    }
    return true;
  }
};

}  // namespace velmora::testing
