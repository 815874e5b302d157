// The round from the deal to the landlord: the server's packets of each
// calling protocol and the local player's answer buttons. Each handler's
// packet fields are documented in its own file.
#pragma once

#include "wire/packet.h"

namespace velmora::client {

class TableClient;

// Command 1: the local hand face down, the opponents' fans, the bottom backs.
void HandleDeal(TableClient& client, const wire::Packet& packet);

// Command 3: the call-landlord questions, answers, landlord and abandon.
void HandleLandlordCall(TableClient& client, const wire::Packet& packet);
// btnCallLandlord(0) takes the landlord role, (1) gives up.
void PressCallLandlord(TableClient& client, int index);

// Command 4: score bidding.
void HandleBidding(TableClient& client, const wire::Packet& packet);
// btnJiaofen(0..3): bid 10, 20, 30 or pass.
void PressBid(TableClient& client, int index);

// Command 2: the blind grab and the doubling calls.
void HandleGrabAndDoubling(TableClient& client, const wire::Packet& packet);
// btnCallOption(0) the offered call, (1) pass (or look at the cards).
void PressCallOption(TableClient& client, int index);

enum class RevealVariant { CallLandlord, Bidding, BlindGrab };
// Records the landlord at `view`, shows the bottom cards, hands them to the
// landlord and shows the base score, the multiplier and the wild cards.
void RevealLandlord(TableClient& client, const wire::Packet& packet, int view, RevealVariant variant);

}  // namespace velmora::client
