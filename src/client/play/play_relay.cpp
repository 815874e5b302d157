// The play relay (command 6). Fields read:
//   6   SeatMask of the player who has just played or passed (low 4 bits)
//   11  SeatMask of the player whose turn it is now
//   15  1 = a new trick begins with the player of byte 11
//   17  cards played, 0 = a pass (at most 20)
//   18  ComboType
//   20+4j..23+4j card j: SuitBit and stood-for rank, RankValue, wild mark, CardId
// The counts are checked: more than 20 cards, a slot beyond the view's 20, or
// an opponent left with fewer than 0 cards is a malformed packet.
#include "client/play/play_relay.h"

#include <string>

#include "cards/card.h"
#include "client/app/table_client.h"
#include "client/app/watching.h"
#include "client/counter/card_counter.h"
#include "client/play/watched_play.h"
#include "client/view/card_render.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

constexpr std::uint8_t kNewTrick = 1;
// The four imgWildFrame overlays (0..3) are shared by all views, and LayWildFrame hands them out
// in order.
constexpr int kFrames = 4;
constexpr double kPlayedWidth = 80, kPlayedHeight = 108;

// Hides each image of a played row, up to its count; indices outside the card row's slots are
// skipped.
void hideRow(TableClient& client, int view, const PlayedRow& row) {
  for (int j = 0; j < row.count && j < kMaxHand; ++j)
    if (row.images[j] >= 0 && row.images[j] < kMaxHand) client.scene().main(CardRowName(view), row.images[j]).visible = false;
}

// Only hides the view's frames; wildFrameCount is kept, so these frame numbers are not handed out
// again until ResetPlayTable clears the counts.
void hideFrames(TableClient& client, int view) {
  const PlayState& play = client.play();
  for (int i = 0; i < play.wildFrameCount[view]; ++i)
    if (play.wildFrames[view][i] < kFrames) client.scene().main("imgWildFrame", play.wildFrames[view][i]).visible = false;
}

// The first play of a blind-grab round turns the bottom cards and the own hand up.
void turnUpAfterBlindGrab(TableClient& client) {
  RoundState& round = client.round();
  // Cleared first, so the cards are turned up only on the round's first relay.
  round.bottomFaceDown = false;
  CardRenderer cards = CardsOf(client);
  // The three bottom cards get their face pictures in imgDipai(0..2).
  for (int g = 0; g < 3; ++g)
    cards.ShowCardPictureIn(client.scene().main("imgDipai", g), cards::PictureIndexOf(round.bottomCards[g]));
  PlayerSlot& own = round.slots[0];
  // The own hand is redrawn face up one picture at a time, then laid out again by ArrangeHand.
  for (int k = 0; k < own.cardCount; ++k)
    cards.ShowCardPicture(0, own.cards[k].imageIndex, cards::PictureIndexOf(own.cards[k].value));
  cards.ArrangeHand(round, 0, own.cardCount, false, 0);
}

void openLocalTurn(TableClient& client, bool newTrick) {
  Scene& scene = client.scene();
  PlayState& play = client.play();
  RoundState& round = client.round();
  // The local player's previous play leaves the table before they play again.
  ClearShownPlay(client, 0);
  // An empty LastPlay has no play to beat, so the local player leads freely.
  if (newTrick) play.lastPlay = cards::LastPlay{};
  // The play, hint and pass buttons are enabled and raised above the cards.
  for (int i = 0; i <= 2; ++i) {
    Control& button = scene.main("Operation", i);
    button.enabled = true;
    scene.bringToFront(button);
    button.visible = true;
  }
  // The hint list starts over against the new play to beat; hintsReady false marks it as not yet
  // built for this turn.
  play.hintIndex = 0;
  play.hintsReady = false;
  // The clock runs for view 0, and countdownIsPlayTurn marks this countdown as the local play turn
  // rather than another seat's.
  StartTurnClock(client, 0, round.defaultClockSeconds, PumpTask::TurnCountdown);
  round.countdownIsPlayTurn = true;
  play.playInputOpen = true;
  play.myTurnToPlay = true;
}

// A pass shows a bubble and a sound only for opponents (view > 0), and none at all for the first
// pass after ResetPlayTable, which set suppressPassBubble. The passer's cards then leave the
// table, and the emptied shown row counts as no play.
void showPass(TableClient& client, int view) {
  PlayState& play = client.play();
  if (play.suppressPassBubble) {
    play.suppressPassBubble = false;
  } else if (view > 0) {
    Control& bubble = client.scene().main("Speak", view);
    bubble.pictureId = PassBubble(view);
    bubble.visible = true;
    sound::playEffect(client, "sys080.wav");
  }
  TakeBubbleView(client, view);
  ClearShownPlay(client, view);
  play.shownPlay[view].count = 0;
}

// below(2) gives 0 or 1, and only 1 counts as heads.
bool coinFlip(TableClient& client) { return client.ports().random.below(2) == 1; }

// Example: with a multiplier of 3, a hard bomb in a round with wild cards gives 12, while a soft
// bomb gives 6 whatever the wild count. Once the multiplier is past 1000, each further bomb
// shrinks the label font by 2 while the font is above 2.
void raiseMultiplier(TableClient& client, cards::ComboType type) {
  RoundState& round = client.round();
  const bool quadruple = type != cards::ComboType::SoftBomb && round.wildCardCount > 0;
  round.multiplier *= quadruple ? 4 : 2;
  Control& label = client.scene().main("lblBeishu");
  if (round.multiplier > 1000 && label.fontSize > 2) label.fontSize -= 2;
  label.caption = std::to_string(round.multiplier);
}

// With voices off nothing plays, not even the effect. The voice ("05" soft, "04" hard, "07"
// otherwise) plays only in rounds with wild cards. For the delayed effect a rocket always gets
// sys060.wav; any other bomb gets it on a coin flip, else sys050.wav for a soft bomb and
// sys040.wav for the rest.
void voiceTheBomb(TableClient& client, int view, cards::ComboType type) {
  if (!client.sound().voiceOn) return;
  const char* voice = type == cards::ComboType::SoftBomb ? "05" : type == cards::ComboType::HardBomb ? "04" : "07";
  if (client.round().wildCardCount > 0) sound::playVoice(client, view, voice);
  if (!client.sound().effectsOn) return;
  const char* other = type == cards::ComboType::SoftBomb ? "sys050.wav" : "sys040.wav";
  // Short-circuit: the coin is flipped only for non-rockets, so a rocket draws no random number.
  const bool sixty = type == cards::ComboType::Rocket || coinFlip(client);
  sound::queueDelayedSound(client, sound::effectPath(sixty ? "sys060.wav" : other));
}

// Each bomb takes two bytes: its type code and packet[21], the RankValue of the first card played.
// Nothing is logged once fewer than two bytes are free.
void logBomb(TableClient& client, const wire::Packet& packet, cards::ComboType type) {
  PlayState& play = client.play();
  if (play.bombLogCount + 2 > static_cast<int>(play.bombLog.size())) return;  // the log holds 20 bombs
  play.bombLog[play.bombLogCount] = static_cast<std::uint8_t>(cards::Code(type));
  play.bombLog[play.bombLogCount + 1] = packet[21];
  play.bombLogCount += 2;
}

// A rocket gets one picture, and a soft or hard bomb one of two pictures on a coin flip; each view
// uses its own block of four picture ids. Other types show no bubble, but TakeBubbleView still
// runs.
void showOpponentBubble(TableClient& client, int view, cards::ComboType type) {
  int picture = 0;
  if (type == cards::ComboType::Rocket) picture = 218 + 4 * view + 2;
  if (type == cards::ComboType::SoftBomb || type == cards::ComboType::HardBomb)
    picture = 218 + 4 * view + (coinFlip(client) ? 1 : 0);
  if (picture != 0) {
    Control& bubble = client.scene().main("Speak", view);
    bubble.pictureId = picture;
    bubble.visible = true;
  }
  TakeBubbleView(client, view);
}

// Opponent hands are face down, so played cards take the next unused image slots in hand order,
// starting at opponentPlayedCount, and not by card id. Both counts are checked before any image
// changes.
void showOpponentCards(TableClient& client, const wire::Packet& packet, int view, int n) {
  Scene& scene = client.scene();
  PlayState& play = client.play();
  PlayerSlot& slot = client.round().slots[view];
  const int base = play.opponentPlayedCount[view];
  if (base + n > kMaxHand) RejectPacket(packet, "played cards beyond the seat's 20 slots");
  if (slot.cardCount - n < 0) RejectPacket(packet, "more cards played than the player holds");
  const double s = client.view().layoutScale;
  const double rowWidth = scene.main(CardRowName(view), 0).width;
  CardRenderer cards = CardsOf(client);
  PlayedRow& shown = play.shownPlay[view];
  for (int j = 0; j < n; ++j) {
    const int image = slot.cards[base + j].imageIndex;
    if (image < 0 || image >= kMaxHand) RejectPacket(packet, "card slot without an image");
    const std::uint8_t rank = packet[21 + 4 * j];
    const std::uint8_t b0 = packet[20 + 4 * j];
    const bool wild = (packet[22 + 4 * j] & 0x0F) == 1;
    // lastPlay.ranks keeps the rank a wild card stands for (the high nibble of byte 20+4j). The
    // picture shows the card itself: its rank plus 16 times the index of its suit bit.
    play.lastPlay.ranks[j] = wild ? static_cast<cards::RankValue>(b0 >> 4) : rank;
    cards.ShowCardPicture(view, image, rank + 16 * BitIndex(b0 & 0x0Fu));
    Control& card = scene.main(CardRowName(view), image);
    // Centres the row on playAreaX. E.g. n = 3, s = 1: the first card sits at playAreaX − (0.33 +
    // 0.39)·80 = playAreaX − 57.6, and each next card is 0.22 of the row's slot-0 width further
    // right.
    card.left = slot.playAreaX - (0.11 * n + 0.39) * kPlayedWidth * s + j * 0.22 * rowWidth;
    card.top = slot.playAreaY;
    card.width = kPlayedWidth * s;
    card.height = kPlayedHeight * s;
    card.visible = true;
    scene.bringToFront(card);
    shown.images[j] = static_cast<std::int16_t>(image);
    if (wild) LayWildFrame(client, view, card);
  }
  shown.count = n;
  slot.cardCount = static_cast<std::int16_t>(slot.cardCount - n);
  play.opponentPlayedCount[view] += n;
  // When the hand is empty, the view becomes winnerView and its shanImage (index view − 1) is
  // hidden; otherwise the face-down fan is redrawn with the fewer cards.
  if (slot.cardCount == 0) {
    client.round().winnerView = static_cast<std::int16_t>(view);
    scene.main("shanImage", view - 1).visible = false;
  } else {
    ShowOpponentFan(client, view);
  }
}

void showPlay(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  // The low four bits of the seat are the SeatMask of the player who has just played.
  const int view = round.viewOf(packet.seat() & 15u);
  const int n = packet[17];
  // The type is taken as it comes: the server judged the play.
  const auto type = static_cast<cards::ComboType>(packet[18]);
  // Bombs are logged, scored and voiced for every seat, the local player included, before the own
  // play returns below.
  if (cards::IsBomb(type)) {
    logBomb(client, packet, type);
    raiseMultiplier(client, type);
    voiceTheBomb(client, view, type);
  } else {
    sound::playEffect(client, "sys070.wav");
  }
  PlayState& play = client.play();
  if (view == 0) {
    // While watching, ShowWatchedPlay finds the watched player's cards in the hand by id and moves
    // them out.
    if (!IsWatching(client)) return;  // the own play is on the table already
    play.lastPlay.count = n;
    play.lastPlay.type = type;
    ShowWatchedPlay(client, packet, n);
    return;
  }
  // The opponent's previous play is cleared before the new cards are placed, so each view shows
  // one play at a time.
  ClearShownPlay(client, view);
  play.lastPlay.count = n;
  play.lastPlay.type = type;
  showOpponentBubble(client, view, type);
  showOpponentCards(client, packet, view, n);
}

}  // namespace

// The order matters: the old previous row is hidden before it is overwritten, then the current row
// is hidden and kept as previous so ShowPreviousPlays can bring it back. shownPlay keeps its
// entries until the next play or pass replaces them.
void ClearShownPlay(TableClient& client, int view) {
  PlayState& play = client.play();
  hideRow(client, view, play.previousPlay[view]);
  play.previousPlay[view] = play.shownPlay[view];
  hideRow(client, view, play.previousPlay[view]);
  hideFrames(client, view);
}

void LayWildFrame(TableClient& client, int view, const Control& image) {
  PlayState& play = client.play();
  // Frame numbers are shared, and the next one is the total handed out to views 0..2. E.g. if view
  // 0 holds one frame and view 1 holds two, the next is frame 3; after that none is laid until
  // ResetPlayTable.
  const int frame = play.wildFrameCount[0] + play.wildFrameCount[1] + play.wildFrameCount[2];
  if (frame >= kFrames || play.wildFrameCount[view] >= static_cast<int>(play.wildFrames[view].size())) return;
  play.wildFrames[view][play.wildFrameCount[view]++] = frame;
  Control& overlay = client.scene().main("imgWildFrame", frame);
  overlay.left = image.left;
  overlay.top = image.top;
  overlay.visible = true;
  client.scene().bringToFront(overlay);
}

void ResetPlayTable(TableClient& client) {
  PlayState& play = client.play();
  for (int v = 0; v < kSeats; ++v) {
    play.shownPlay[v] = PlayedRow{};
    play.previousPlay[v] = PlayedRow{};
    play.wildFrames[v] = {};
  }
  play.wildFrameCount = {};
  play.bombLogCount = 0;
  play.opponentPlayedCount = {};
  // The round's first pass therefore shows no bubble.
  play.suppressPassBubble = true;
}

// The steps run in this order: the size check, the card counter, the blind-grab turn-up, enabling
// Operation(3), clearing the table on a new trick and moving the turn clock to the next player.
// Only then is the play or pass of the player who has just acted shown.
void HandlePlayRelay(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  PlayState& play = client.play();
  const int n = packet[17];
  if (n > kMaxHand) RejectPacket(packet, "more than 20 cards played");
  NoteRelayedPlay(client, packet);
  if (round.bottomFaceDown) turnUpAfterBlindGrab(client);
  // Operation(3) becomes usable from the round's first play on.
  client.scene().main("Operation", 3).enabled = true;
  const bool newTrick = packet.subCommand() == kNewTrick;
  // A new trick takes every view's cards and frames off the table without moving them into
  // previousPlay.
  if (newTrick)
    for (int v = 0; v < kSeats; ++v) {
      hideRow(client, v, play.shownPlay[v]);
      hideFrames(client, v);
    }
  // While watching, the own seat's turn is timed like any other seat's; byte 11 is mapped to a
  // view by its low three bits.
  if (packet[11] == round.ownMask() && !IsWatching(client)) {
    openLocalTurn(client, newTrick);
  } else {
    StartTurnClock(client, round.viewOf(packet[11] & 7u), round.defaultClockSeconds, PumpTask::TurnCountdown);
    round.countdownIsPlayTurn = false;
  }
  // n = 0 is a pass.
  if (n > 0)
    showPlay(client, packet);
  else
    showPass(client, round.viewOf(packet.seat() & 15u));
}

}  // namespace velmora::client
