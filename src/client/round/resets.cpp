// ResetRound and ResetSeats: the round state cleared between rounds.
#include "client/app/table_client.h"

namespace velmora::client {
namespace {

// The seated count stays: the players are still at the table, and the seat
// packet counts on it to recognise the third player after a departure.
// Leaving the table (CloseTable) and the launch set it to 0.
void clearSeatsAndRound(RoundState& round) {
  for (PlayerSlot& slot : round.slots) {
    slot.roundScore = 0;
    slot.isLandlord = false;
    // The card values stay until the next deal overwrites them.
    for (CardSlot& card : slot.cards) card.imageIndex = -1;
    slot.cardCount = 0;
  }
  round.settlementAmount = {};
}

}  // namespace

// Received bytes not yet dispatched stay: they are the server's next packets
// in order (the deal that follows an abandoned round, other players' ready
// marks), and dropping half a packet would shift the framing of every packet
// after it. Queued outgoing packets belong to the round being left.
void TableClient::resetRound() {
  clearSeatsAndRound(round_);
  connection_.sendRing.clear();
  round_.wildRankValue = -1;
  round_.winnerView = -1;
  round_.roundInProgress = false;
}

void TableClient::resetSeats() {
  clearSeatsAndRound(round_);
  round_.wildRankValue = -1;
  round_.winnerView = -1;
  round_.roundInProgress = false;
}

}  // namespace velmora::client
