// The landlord reveal that ends every calling protocol. Fields read:
//   16..27  the three bottom cards, little-endian, 4 bytes each
//   30..31  the base score, big-endian (call-landlord and blind-grab packets)
#include <string>

#include "client/app/table_client.h"
#include "client/round/card_pictures.h"
#include "client/round/packet_fields.h"
#include "client/round/round_handlers.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

constexpr std::size_t kBottomCardsAt = 16, kBaseScoreAt = 30;
constexpr int kFullHand = 20;
constexpr int kTakesLandlordBubble[3] = {0, 225, 229};  // 我做地主
constexpr double kLandlordIconPlace[3][2] = {{130, 610}, {250, 100}, {650, 100}};

void hideAllBubbles(TableClient& client, int landlordView) {
  TakeBubbleView(client, landlordView);
  for (int v = 0; v < kSeats; ++v) client.scene().main("Speak", v).visible = false;
}

void showScorePlates(TableClient& client) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  round.multiplier = 1;
  scene.main("lblDifen").caption = std::to_string(round.baseScore);
  scene.main("lblBeishu").caption = "1";
  for (const char* name : {"lblDifen", "lblBeishu", "imgDifen", "imgBeishu"}) scene.main(name).visible = true;
}

void readBottomCards(TableClient& client, const wire::Packet& packet) {
  for (int g = 0; g < 3; ++g) client.round().bottomCards[g] = ReadCard(packet, kBottomCardsAt + 4 * g);
}

// The bottom cards show the picture numbered 16 x suit + rank itself, the
// large card faces at every screen size; a number without a picture leaves
// that card's image as it was, and the reveal goes on.
void showBottomFaces(TableClient& client) {
  for (int g = 0; g < 3; ++g) {
    const int id = PictureIndexOf(client.round().bottomCards[g]);
    if (pictures::IsResourcePicture(id)) client.scene().main("imgDipai", g).pictureId = id;
  }
}

void placeLandlordIcon(TableClient& client, int view) {
  Control& icon = client.scene().main("imgDizhu");
  const double s = client.view().layoutScale;
  icon.left = kLandlordIconPlace[view][0] * s;
  icon.top = kLandlordIconPlace[view][1] * s;
}

// The landlord's three extra cards join the own hand in slots 17..19, raised.
void takeBottomIntoOwnHand(TableClient& client, bool faceUp) {
  Scene& scene = client.scene();
  PlayerSlot& own = client.round().slots[0];
  CardRenderer cards = CardsOf(client);
  const Control& first = scene.main("cardImage0", own.cards[0].imageIndex < 0 ? 0 : own.cards[0].imageIndex);
  for (int g = 17; g < kFullHand; ++g) {
    own.cards[g].value = client.round().bottomCards[g - 17];
    own.cards[g].imageIndex = static_cast<std::int16_t>(g);
    cards.ShowCardPicture(0, g, faceUp ? PictureIndexOf(own.cards[g].value) : pictures::kCardBack);
    Control& image = scene.main("cardImage0", g);
    image.left = first.left + g * 0.22 * scene.main("cardImage0", 0).width;
    image.top = client.round().handTop - image.height / 5;
    image.visible = true;
    scene.bringToFront(image);
  }
}

void showOwnFaces(TableClient& client) {
  PlayerSlot& own = client.round().slots[0];
  CardRenderer cards = CardsOf(client);
  for (int k = 0; k < own.cardCount; ++k)
    cards.ShowCardPicture(0, own.cards[k].imageIndex, PictureIndexOf(own.cards[k].value));
}

void showWildCards(TableClient& client) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  if (round.wildCardCount < 1 || round.wildCardCount > 4) {
    scene.main("imgWildPanel").visible = false;
    return;
  }
  // A round without wild cards hides the panel; this one needs it again.
  scene.main("imgWildPanel").visible = true;
  CardRenderer cards = CardsOf(client);
  for (int g = 0; g < round.wildCardCount; ++g) {
    const int index = PictureIndexOf(round.wildCards[g]);
    if (index > 63) throw PacketFault{"wild card without a picture"};
    Control& image = scene.main("imgWildCard", g);
    cards.ShowCardPictureIn(image, index);
    scene.bringToFront(image);
    image.visible = true;
  }
}

void revealOpenly(TableClient& client, const wire::Packet& packet, int view, RevealVariant variant) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  if (variant == RevealVariant::CallLandlord) {
    hideAllBubbles(client, view);
    round.callingClosed = true;
    round.baseScore = ReadBigEndian16(packet, kBaseScoreAt);
  } else {
    round.callingClosed = true;
  }
  showScorePlates(client);
  readBottomCards(client, packet);
  showBottomFaces(client);
  round.slots[view].isLandlord = true;
  placeLandlordIcon(client, view);
  if (view != 0) {
    round.slots[view].cardCount += 3;
    ShowOpponentFan(client, view);
  } else {
    round.slots[0].cardCount = kFullHand;
    takeBottomIntoOwnHand(client, true);
  }
  scene.main("imgDizhu").visible = true;
  if (variant == RevealVariant::Bidding && view != 0) {
    Control& bubble = scene.main("Speak", view);
    bubble.pictureId = kTakesLandlordBubble[view];
    bubble.visible = true;
    sound::playVoice(client, view, "03");
    TakeBubbleView(client, view);
  }
  // The sort re-pictures only the slots whose card moved; every card must
  // show its face now, so the whole hand turns up first.
  showOwnFaces(client);
  CardsOf(client).ArrangeHand(round, 0, round.slots[0].cardCount, true, 0);
  showWildCards(client);
}

// Blind grab: the bottom cards and, for a local landlord, the whole hand stay
// face down until the first play.
void revealBlind(TableClient& client, const wire::Packet& packet, int view) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  round.bottomFaceDown = true;
  round.blindGrabView = static_cast<std::int16_t>(view);
  hideAllBubbles(client, view);
  round.callingClosed = true;
  round.baseScore = ReadBigEndian16(packet, kBaseScoreAt);
  showScorePlates(client);
  scene.main("Location").visible = true;
  scene.bringToFront(scene.main("imgLocation"));
  scene.bringToFront(scene.main("Location"));
  readBottomCards(client, packet);
  for (int g = 0; g < 3; ++g) scene.main("imgDipai", g).pictureId = pictures::kCardBack;

  if (view == 0) {
    PlayerSlot& own = round.slots[0];
    takeBottomIntoOwnHand(client, false);
    own.cardCount = kFullHand;
    CardRenderer cards = CardsOf(client);
    ControlArray& row = scene.mainArray("cardImage0");
    for (int k = 0; k < own.cardCount; ++k) {
      cards.ShowCardPicture(0, own.cards[k].imageIndex, pictures::kCardBack);
      Control& image = row[own.cards[k].imageIndex];
      // Centred as the deal centres the hand: the 90-pixel card step scales
      // with the table, or on a small screen the row would lie off centre and
      // jump back at the first play.
      image.left = CentredHandLeft(client, row, own.cardCount, k);
      image.top = round.handTop;
      image.visible = true;
      scene.bringToFront(image);
    }
    scene.bringToFront(scene.main("imgword1"));
    scene.bringToFront(scene.main("imgword2"));
  }
  round.slots[view].isLandlord = true;
  placeLandlordIcon(client, view);
  if (view != 0) {
    round.slots[view].cardCount += 3;
    Control& fan = scene.main("shanImage", view - 1);
    // The grabbed hand's fan is the one twenty-card fan picture, whichever
    // backs the table shows otherwise.
    fan.pictureId = pictures::kBackFansB + kFullHand - 1;
  } else {
    client.connection().pump.arm(PumpTask::BubbleHide);
  }
  scene.main("imgDizhu").visible = true;
  scene.main("Location").visible = true;
  for (const char* name : {"imgLocation", "Location", "imgword1", "imgword2"}) scene.bringToFront(scene.main(name));
  scene.main("imgword1").enabled = true;
  scene.main("imgword2").enabled = true;
}

}  // namespace

void RevealLandlord(TableClient& client, const wire::Packet& packet, int view, RevealVariant variant) {
  if (variant == RevealVariant::BlindGrab)
    revealBlind(client, packet, view);
  else
    revealOpenly(client, packet, view, variant);
}

}  // namespace velmora::client
