// The deal (command 1). Fields read:
//   8..11   WildRankValue, big-endian (byte 8 below 128)
//   12..15  a second big-endian value, kept (byte 12 below 128)
//   16..83  the local player's 17 cards, little-endian, 4 bytes each
//   96      WildCardCount, 0..4
//   100..115 the wild cards, little-endian, 4 bytes each
#include "client/app/table_client.h"
#include "client/counter/card_counter.h"
#include "client/platform/lobby_port.h"
#include "client/platform/timer_port.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"
#include "client/round/round_handlers.h"
#include "client/sound/sound_player.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

constexpr int kDealtCards = 17;
constexpr int kMaxWildCards = 4;
constexpr std::size_t kWildRankAt = 8, kSecondValueAt = 12, kCardsAt = 16, kWildCountAt = 96, kWildCardsAt = 100;

// Stops the ready countdown and resets its count to zero, stops any turn countdown, and disables
// the keep-alive timer for the round.
void stopClocksAndKeepAlive(TableClient& client) {
  PumpState& pump = client.connection().pump;
  pump.setFlag(PumpTask::ReadyCountdown, false);
  pump.count(PumpTask::ReadyCountdown) = 0;
  pump.setFlag(PumpTask::TurnCountdown, false);
  client.ports().timers.setEnabled(timer::kKeepAlive, false);
}

void readRoundValues(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  round.wildRankValue = ReadBigEndian32(packet, kWildRankAt);
  round.dealSecondValue = ReadBigEndian32(packet, kSecondValueAt);
  const int wildCount = packet[kWildCountAt];
  // The count is checked against kMaxWildCards before the loop below writes wildCards[0..count-1].
  if (wildCount > kMaxWildCards) RejectPacket(packet, "more than four wild cards");
  round.wildCardCount = static_cast<std::int16_t>(wildCount);
  for (int k = 0; k < wildCount; ++k) round.wildCards[k] = ReadCard(packet, kWildCardsAt + 4 * k);
}

// Cards are appended after cardCount; HandleDeal sets every slot's count to zero just before this
// runs, so the 17 cards land in slots 0..16.
void takeOwnCards(TableClient& client, const wire::Packet& packet) {
  PlayerSlot& own = client.round().slots[0];
  for (int k = 0; k < kDealtCards; ++k) {
    own.cards[own.cardCount].value = ReadCard(packet, kCardsAt + 4 * k);
    ++own.cardCount;
  }
}

void bringCaptionAndWordsToFront(Scene& scene) {
  scene.bringToFront(scene.main("imgLocation"));
  Control& location = scene.main("Location");
  scene.bringToFront(location);
  location.visible = true;
  scene.bringToFront(scene.main("imgword1"));
  scene.bringToFront(scene.main("imgword2"));
}

// The own hand face down, centred on the play area, each card showing 0.22
// of its width under the next.
void showOwnHandFaceDown(TableClient& client) {
  Scene& scene = client.scene();
  PlayerSlot& own = client.round().slots[0];
  CardRenderer cards = CardsOf(client);
  ControlArray& row = scene.mainArray("cardImage0");
  Control* words[2] = {};
  // Each slot's image index starts equal to its position; after each card is raised, the two word
  // images are raised again so they stay above the hand. For an empty hand they are never fetched.
  for (int k = 0; k < own.cardCount; ++k) {
    own.cards[k].imageIndex = static_cast<std::int16_t>(k);
    cards.ShowCardPicture(0, k, pictures::kCardBack);
    Control& image = row[k];
    image.left = CentredHandLeft(client, row, own.cardCount, k);
    image.top = client.round().handTop;
    image.visible = true;
    scene.bringToFront(image);
    if (words[0] == nullptr) words[0] = &scene.main("imgword1"), words[1] = &scene.main("imgword2");
    scene.bringToFront(*words[0]);
    scene.bringToFront(*words[1]);
  }
  bringCaptionAndWordsToFront(scene);
}

void showOpponentsAndBottom(TableClient& client) {
  RoundState& round = client.round();
  // Every opponent starts with 17 cards, and image indexes are reset for all kMaxHand slots so the
  // fans don't inherit the previous round's order.
  for (int v = 1; v < kSeats; ++v) {
    round.slots[v].cardCount = kDealtCards;
    for (int j = 0; j < kMaxHand; ++j) round.slots[v].cards[j].imageIndex = static_cast<std::int16_t>(j);
    ShowOpponentFan(client, v);
  }
  // The bottom cards' backs follow BackStyle of the local player's coins.
  const int back = BackStyle(client.seating().info[0].coins) == 0 ? pictures::kBackFansA : pictures::kBackFansB;
  for (int g = 0; g < 3; ++g) {
    Control& bottom = client.scene().main("imgDipai", g);
    bottom.pictureId = back;
    bottom.visible = true;
  }
}

void showHandTools(Scene& scene) {
  // Operation 3..5 are shown, but only 4 and 5 are enabled; 3 stays as it was until the hand turns
  // face up.
  for (int i = 3; i <= 5; ++i) {
    Control& tool = scene.main("Operation", i);
    tool.visible = true;
    if (i >= 4) tool.enabled = true;
  }
}

}  // namespace

void HandleDeal(TableClient& client, const wire::Packet& packet) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  stopClocksAndKeepAlive(client);
  scene.form("frmExit").visible = false;
  round.callingClosed = false;
  // Locking this button slot lasts until the settlement's next-round offer unlocks it.
  client.seating().buttonLocks[2] = true;
  for (int v = 0; v < kSeats; ++v) scene.main("OK", v).visible = false;
  for (CardSlot& card : round.slots[0].cards) card.value = 0;
  client.postToLobby(lobby_message::kRoundDealt);
  sound::playEffect(client, "sys010.wav");

  readRoundValues(client, packet);
  // Card counts must be zero before takeOwnCards appends; StartCountingRound then runs on the new
  // hand.
  for (PlayerSlot& slot : round.slots) slot.cardCount = 0;
  takeOwnCards(client, packet);
  StartCountingRound(client);
  showOwnHandFaceDown(client);
  showOpponentsAndBottom(client);

  round.roundInProgress = true;
  client.play().previousPlaysAllowed = true;
  showHandTools(scene);
}

}  // namespace velmora::client
