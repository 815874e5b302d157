// The decisions the table puts to the local player, and auto-play's answer to
// each, given through the very handlers the player's clicks reach: the
// packets are the ones a click would send.
#pragma once

#include "bots/policy.h"
#include "client/autoplay/autoplay_state.h"

namespace velmora::client {

class TableClient;

// The decision open to the local player now, judged from what the table shows.
OpenTurn OpenTurnOf(TableClient& client);

// Answers `turn` with the bots' policy (src/bots), as the player's clicks would.
void AnswerTurn(TableClient& client, OpenTurn turn);

// The play (or pass) the bots' policy makes on the local player's play turn;
// never a pass when leading.
bots::PlayChoice DecidePlay(TableClient& client);

}  // namespace velmora::client
