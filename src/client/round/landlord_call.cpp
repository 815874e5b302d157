// The call-landlord protocol (command 3). Fields read:
//   6   SeatMask of the player asked now (masked with 7)
//   9   SeatMask of the player announced, or of the landlord (unmasked)
//   11  16 the landlord is known; 1 the player of byte 9 gave up
//   15  0 nobody asked; 250 with byte 11 = 1: everybody gave up; other: the
//       player of byte 6 is asked (bit 16: the buttons get their pictures)
// The answer: command 3, byte 6 own seat, byte 15 = 16 take / 1 give up.
#include "client/app/table_client.h"
#include "client/app/watching.h"
#include "client/round/round_handlers.h"
#include "client/round/turn_clock.h"
#include "client/view/picture_ids.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr std::uint8_t kLandlordKnown = 16, kGaveUp = 1, kEverybodyGaveUp = 250;
constexpr std::uint8_t kButtonPicturesBit = 16;
constexpr int kCallSeconds = 10;
constexpr int kTakePicture = pictures::kCallPictures + 8;    // 地主
constexpr int kGiveUpPicture = pictures::kCallPictures + 10;  // 放弃

void showGaveUp(TableClient& client, int view) {
  if (view <= 0) return;
  // Shown directly: the bubble view and the hide task stay as they are.
  Control& bubble = client.scene().main("Speak", view);
  bubble.pictureId = PassBubble(view);
  bubble.visible = true;
}

void abandonRound(TableClient& client) {
  client.resetTableDisplay();
  client.resetRound();
  client.seating().tableCleared = true;
}

void askLocalPlayer(TableClient& client, std::uint8_t question) {
  Scene& scene = client.scene();
  client.round().myCallTurn = true;
  if (question & kButtonPicturesBit) {
    scene.main("btnCallLandlord", 0).pictureId = kTakePicture;
    scene.main("btnCallLandlord", 1).pictureId = kGiveUpPicture;
  }
  scene.main("btnCallLandlord", 0).visible = true;
  scene.main("btnCallLandlord", 1).visible = true;
  StartTurnClock(client, 0, kCallSeconds, PumpTask::TurnCountdown);
}

}  // namespace

void HandleLandlordCall(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  const int announced = round.viewOf(packet[9]);
  const std::uint8_t announcement = packet[11];
  const std::uint8_t question = packet.subCommand();
  if (announcement == kLandlordKnown) {
    RevealLandlord(client, packet, announced, RevealVariant::CallLandlord);
    return;
  }
  if (announcement == kGaveUp) {
    showGaveUp(client, announced);
    if (question == kEverybodyGaveUp && round.roundInProgress) {
      abandonRound(client);
      return;
    }
  }
  if (question == 0) return;
  const unsigned asked = packet.seat() & 7u;
  if (asked == round.ownMask() && !IsWatching(client)) {
    askLocalPlayer(client, question);
    return;
  }
  const int view = round.viewOf(asked);
  if (view == 1 || view == 2 || (view == 0 && IsWatching(client))) StartTurnClock(client, view, kCallSeconds, PumpTask::TurnCountdown);
}

void PressCallLandlord(TableClient& client, int index) {
  Scene& scene = client.scene();
  if (const Form* notice = scene.findForm("ChuPai"); notice && notice->visible) scene.form("ChuPai").visible = false;
  if (!client.connection().loginConfirmed) return;
  RoundState& round = client.round();
  round.myCallTurn = false;
  round.callingClosed = true;
  HideTurnClock(client);
  client.stopReadyCountdown();
  scene.main("btnCallLandlord", 0).visible = false;
  scene.main("btnCallLandlord", 1).visible = false;
  wire::Packet answer = wire::Packet::withCommand(wire::toByte(wire::Command::CallLandlord), round.ownMask());
  answer.setSubCommand(index == 0 ? kLandlordKnown : kGaveUp);
  client.sendPacket(answer);
}

}  // namespace velmora::client
