// The sound patterns of plays and settlement, for the handlers that show
// them: which voice, which effect, at once or 500 ms after the voice.
#pragma once

namespace velmora::client {
class TableClient;
}

namespace velmora::client::sound {

// A play shown for view v with ComboType `type` (1..12). Bombs and the
// rocket: the player's voice at once (only in rounds with wild cards), their
// effect 500 ms later (only while voices and effects are both on). Every
// other play: "sys070.wav" at once.
void playShownPlaySounds(TableClient& client, int view, int type);

// Settlement: the winner's "09" voice for a landlord who took every trick,
// followed 500 ms later by "sys160.wav".
void playSpringVoice(TableClient& client, int winnerView);
// Settlement: "sys121.wav" when the local player's final amount is above 0,
// else "sys150.wav".
void playSettlementEffect(TableClient& client, double ownFinalAmount);

}  // namespace velmora::client::sound
