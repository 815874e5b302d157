// ResetRound and ResetSeats: the round state cleared between rounds.
#include "client/app/table_client.h"

namespace velmora::client {
namespace {

void clearSeatsAndRound(RoundState& round, SeatingState& seating) {
  for (PlayerSlot& slot : round.slots) {
    slot.roundScore = 0;
    slot.isLandlord = false;
    // The card values stay until the next deal overwrites them.
    for (CardSlot& card : slot.cards) card.imageIndex = -1;
    slot.cardCount = 0;
  }
  round.settlementAmount = {};
  seating.seatedCount = 0;
}

}  // namespace

void TableClient::resetRound() {
  clearSeatsAndRound(round_, seating_);
  connection_.sendRing.clear();
  connection_.receiveRing.clear();
  round_.wildRankValue = -1;
  round_.winnerView = -1;
  round_.roundInProgress = false;
}

void TableClient::resetSeats() {
  clearSeatsAndRound(round_, seating_);
  round_.wildRankValue = -1;
  round_.winnerView = -1;
  round_.roundInProgress = false;
}

}  // namespace velmora::client
