// The blind grab and the doubling calls (command 2). Fields read:
//   6   SeatMask (masked with 7) of the player the offer in byte 15 is for
//   9   SeatMask (masked with 7) of the player announced, or of the landlord
//   11  64 the local hand turns face up; 32 the landlord is known (blind
//       grab); 1, 2, 4, 8, 16 the answer of the player of byte 9; 0 nothing
//   15  96 the grab choice; otherwise 0 no offer, 4..128 the offered call
// The answer: command 2, byte 6 own seat, byte 15 the answer code.
#include "client/app/table_client.h"
#include "client/app/watching.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"
#include "client/round/round_handlers.h"
#include "client/round/turn_clock.h"
#include "client/view/picture_ids.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr std::uint8_t kGrabChoice = 96;
constexpr std::uint8_t kHandTurnedUp = 64, kLandlordKnown = 32;
constexpr std::uint8_t kPass = 1, kLook = 64;
constexpr int kOfferSeconds = 10;
constexpr int kGrabOffer = 5;  // OfferedCall while the grab choice is open
constexpr int kLastCallBubble = 385;
constexpr int kPassPicture = 184;  // 过

void bringCaptionAndWordsToFront(Scene& scene) {
  Control& location = scene.main("Location");
  location.visible = true;
  scene.bringToFront(scene.main("imgLocation"));
  scene.bringToFront(location);
  for (const char* word : {"imgword1", "imgword2"}) {
    Control& w = scene.main(word);
    scene.bringToFront(w);
    w.enabled = true;
  }
}

void showCallButtons(Scene& scene, int first, int second) {
  Control& offer = scene.main("btnCallOption", 0);
  Control& other = scene.main("btnCallOption", 1);
  offer.pictureId = first;
  other.pictureId = second;
  offer.visible = other.visible = true;
}

// The grab buttons appear only for the local player when not watching, but the 10-second clock
// runs for whichever view is choosing.
void offerGrabChoice(TableClient& client, int view) {
  RoundState& round = client.round();
  if (view == 0 && !IsWatching(client)) {
    showCallButtons(client.scene(), pictures::kBlindGrabButtons, pictures::kBlindGrabButtons + 2);
    round.grabChoiceOpen = true;
    // With the grab choice open, offeredCall 5 makes the first button send 1 << 5 = 32, and the
    // second button sends the look code 64 instead of pass.
    round.offeredCall = kGrabOffer;
  }
  StartTurnClock(client, view, kOfferSeconds, PumpTask::TurnCountdown);
  bringCaptionAndWordsToFront(client.scene());
}

// The player looked: the own hand shows its faces in its current order.
void turnOwnHandUp(TableClient& client) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  scene.main("Operation", 3).enabled = true;
  CardRenderer cards = CardsOf(client);
  PlayerSlot& own = round.slots[0];
  for (int k = 0; k < own.cardCount; ++k)
    cards.ShowCardPicture(0, own.cards[k].imageIndex, PictureIndexOf(own.cards[k].value));
  cards.ArrangeHand(round, 0, own.cardCount, false, 0);
  bringCaptionAndWordsToFront(scene);
  for (int g = 0; g < 3; ++g) scene.main("imgDipai", g).pictureId = pictures::kCardBack;
}

void announceAnswer(TableClient& client, const wire::Packet& packet, int view, int code) {
  // A pass uses the seat's pass bubble; any other answer picks its bubble from 377 onward by bit
  // position and view, and for an opponent a bubble above 385 rejects the packet.
  const int bubble = code == kPass ? PassBubble(view) : 377 + 2 * BitIndex(code - 1) + view;
  if (view > 0 && bubble > kLastCallBubble) RejectPacket(packet, "call beyond the bubble pictures");
  TakeBubbleView(client, view);
  if (view > 0) {
    Control& speak = client.scene().main("Speak", view);
    speak.pictureId = bubble;
    speak.visible = true;
  }
  // The local view shows no speech bubble, but any answer other than a pass still gets its mark
  // image.
  if (code > kPass) {
    Control& mark = client.scene().main("imgCallMark", view);
    mark.pictureId = 371 + BitIndex(code);
    mark.visible = true;
  }
}

void offerCall(TableClient& client, const wire::Packet& packet, std::uint8_t offer) {
  RoundState& round = client.round();
  // An offer whose bit index is below 1 is rejected; otherwise the first button shows that call's
  // picture and the second the pass picture.
  const int call = BitIndex(offer - 1u);
  if (call < 1) RejectPacket(packet, "offer below the call pictures");
  round.offeredCall = static_cast<std::int16_t>(call);
  showCallButtons(client.scene(), pictures::kCallPictures + 2 * call - 2, kPassPicture);
  StartTurnClock(client, 0, kOfferSeconds, PumpTask::TurnCountdown);
}

}  // namespace

void HandleGrabAndDoubling(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  client.connection().stayedAfterDeparture = false;
  // This is cleared on every packet, so a grab choice left open from an earlier packet can't make
  // the second button send the look code.
  round.grabChoiceOpen = false;
  const std::uint8_t offer = packet.subCommand();
  const std::uint8_t announcement = packet[11];
  // Three cases end the packet and are checked in order: the grab choice, the hand turning face
  // up, then the known landlord. Any other answer is announced, and the same packet may still
  // carry an offer for the local seat.
  if (offer == kGrabChoice) {
    offerGrabChoice(client, round.viewOf(packet.seat() & 7u));
    return;
  }
  if (announcement == kHandTurnedUp) {
    turnOwnHandUp(client);
    return;
  }
  if (announcement == kLandlordKnown) {
    RevealLandlord(client, packet, round.viewOf(packet[9] & 7u), RevealVariant::BlindGrab);
    return;
  }
  if (announcement != 0) announceAnswer(client, packet, round.viewOf(packet[9] & 7u), announcement);
  if (offer == 0 || (packet.seat() & 7u) != round.ownMask()) return;
  // A watching client only runs the local clock and never gets buttons for the offer.
  if (IsWatching(client)) {
    StartTurnClock(client, 0, kOfferSeconds, PumpTask::TurnCountdown);
    return;
  }
  offerCall(client, packet, offer);
}

void PressCallOption(TableClient& client, int index) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  // The ChuPai notice is hidden before the login check, so it closes even when no answer is sent.
  if (const Form* notice = scene.findForm("ChuPai"); notice && notice->visible) scene.form("ChuPai").visible = false;
  if (!client.connection().loginConfirmed) return;
  HideTurnClock(client);
  client.stopReadyCountdown();
  round.myCallTurn = false;
  scene.main("btnCallOption", 0).visible = false;
  scene.main("btnCallOption", 1).visible = false;
  std::uint8_t code = 0;
  if (index == 1) {
    code = round.grabChoiceOpen ? kLook : kPass;
  } else if (round.offeredCall >= 1 && round.offeredCall <= 5) {
    code = static_cast<std::uint8_t>(1u << round.offeredCall);
  }
  wire::Packet answer = wire::Packet::withCommand(wire::toByte(wire::Command::GrabOrDouble), round.ownMask());
  answer.setSubCommand(code);
  client.sendPacket(answer);
  // Resetting the offer after sending means a repeat press sends code 0 until a new offer arrives.
  round.offeredCall = 0;
}

}  // namespace velmora::client
