/*
 * Shows hints for the local hand. Hints are built on the first press from the play on the table,
 * the hand's card values and the wild rank, then kept in play.hints with hintsReady and walked
 * through with hintIndex. Each press lowers the whole hand and raises the cards of the next hint.
 * An empty hint list passes the turn for the player, while a lead (nothing on the table) only
 * plays the click sound.
 */
#include "client/play/hint_button.h"

#include <array>
#include <span>

#include "cards/hints.h"
#include "client/app/table_client.h"
#include "client/play/hand.h"
#include "client/play/own_play.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"

namespace velmora::client {
namespace {

void buildHints(TableClient& client) {
  PlayState& play = client.play();
  const PlayerSlot& own = client.round().slots[0];
  std::array<CardValue, kMaxHand> hand{};
  // The values are copied into one contiguous array so the library gets the hand as a span of
  // cardCount cards in slot order.
  for (int k = 0; k < own.cardCount; ++k) hand[k] = own.cards[k].value;
  cards::BuildHints(play.lastPlay, std::span(hand.data(), own.cardCount), cards::RankOf(client.round().wildRankValue),
                    play.hints);
  // Once set, later presses reuse play.hints without rebuilding them.
  play.hintsReady = true;
}

void raiseHint(TableClient& client, const cards::Reading& hint) {
  const PlayerSlot& own = client.round().slots[0];
  std::array<CardValue, kMaxHand> hand{};
  for (int k = 0; k < own.cardCount; ++k) hand[k] = own.cards[k].value;
  std::array<int, kMaxHand> slots{};
  // Lowering first means only the hint's cards end up raised, not a mix with an earlier selection.
  LowerAllCards(client);
  // The returned slot indices refer to the copied hand, whose order matches own.cards, so
  // RaiseSlot can use them directly.
  const int n = cards::PickHintCards(hint, std::span(hand.data(), own.cardCount), slots);
  for (int i = 0; i < n; ++i) RaiseSlot(client, slots[i]);
}

// Nothing beats the table: the hint passes for the player.
void passForThePlayer(TableClient& client) {
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
  HideTurnClock(client);
  client.play().playInputOpen = false;
  for (int i = 0; i <= 2; ++i) client.scene().main("Operation", i).visible = false;
  RestTurnButtons(client);
  LowerAllCards(client);
  SendPass(client);
  HideIllegalPlayNotice(client);
}

}  // namespace

void ShowNextHint(TableClient& client) {
  sound::playEffect(client, "sys110.wav");
  PlayState& play = client.play();
  if (play.lastPlay.type == cards::ComboType::None) return;
  if (!play.hintsReady) buildHints(client);
  if (play.hints.count == 0) {
    passForThePlayer(client);
    return;
  }
  // The modulo guards against an index left over from a longer list; with 3 hints, an index of 4
  // shows hint 1 and stores 2.
  const int h = play.hintIndex % play.hints.count;
  raiseHint(client, play.hints.rows[h]);
  play.hintIndex = (h + 1) % play.hints.count;
}

}  // namespace velmora::client
