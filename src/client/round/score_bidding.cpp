// Score bidding (command 4). Fields read:
//   6   SeatMask: the first bidder (byte 15 = 2, masked with 15), the player
//       who just bid (0) or the landlord (1) (both masked with 7)
//   11  the bid: 10, 20, 0 (pass); with byte 15 = 1 the winning bid
//   15  2 the bidding opens; 0 a bid and the turn passes on; 1 the landlord
// The answer: command 3, byte 6 own seat, byte 11 = 10, 20, 30 or 0.
#include <string>

#include "client/app/table_client.h"
#include "client/app/watching.h"
#include "client/round/packet_fields.h"
#include "client/round/round_handlers.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

constexpr std::uint8_t kAnnounced = 0, kLandlordKnown = 1, kOpens = 2;
constexpr int kBidSeconds = 20;
constexpr int kLastBubble = 238;
constexpr std::uint8_t kBids[4] = {10, 20, 30, 0};

void stopBothClocks(TableClient& client) {
  client.stopReadyCountdown();
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
}

void showBidButton(Scene& scene, int index) {
  Control& button = scene.main("btnJiaofen", index);
  button.visible = true;
  button.enabled = true;
}

// The local player's turn to bid: the bids above the current base score and
// the pass, on the ready clock.
void askLocalBidder(TableClient& client, bool allBids) {
  Scene& scene = client.scene();
  const int reached = client.round().baseScore / 10;
  for (int g = 0; g < 3; ++g)
    if (allBids || g + 1 > reached) showBidButton(scene, g);
  showBidButton(scene, 3);
  StartTurnClock(client, 0, kBidSeconds, PumpTask::ReadyCountdown);
  client.round().myCallTurn = true;
}

void showBid(TableClient& client, const wire::Packet& packet, int view, int bid) {
  if (bid != 0) {
    if (view > 0) {
      const int picture = (view == 1 ? 232 : 235) + bid / 10;
      if (picture > kLastBubble) RejectPacket(packet, "bid beyond the bubble pictures");
      Control& bubble = client.scene().main("Speak", view);
      bubble.pictureId = picture;
      bubble.visible = true;
    }
    std::string clip = "0" + std::to_string(bid / 10);
    sound::playVoice(client, view, clip);
  } else if (view > 0) {
    Control& bubble = client.scene().main("Speak", view);
    bubble.pictureId = PassBubble(view);
    bubble.visible = true;
    sound::playEffect(client, "sys080.wav");
  }
  TakeBubbleView(client, view);
}

void passTurnOn(TableClient& client, int bidderView) {
  const int next = NextView(bidderView);
  if (next != 0 || IsWatching(client)) {
    StartTurnClock(client, next, kBidSeconds, PumpTask::TurnCountdown);
    return;
  }
  if (client.round().callingClosed) {
    // The clock shows where it stands; nothing counts it down.
    client.round().clockSeconds = kBidSeconds;
    Control& number = client.scene().main("Number");
    number.caption = std::to_string(kBidSeconds);
    number.colour = kClockGreen;
    number.visible = true;
    client.scene().main("Time_Img").visible = true;
    return;
  }
  askLocalBidder(client, false);
}

void setVoiceVariants(TableClient& client) {
  for (PlayerInfo& info : client.seating().info) info.voiceVariant = info.sex != 0 ? 3 : 2;
}

}  // namespace

void HandleBidding(TableClient& client, const wire::Packet& packet) {
  RoundState& round = client.round();
  stopBothClocks(client);
  const std::uint8_t phase = packet.subCommand();
  const int bid = packet[11];
  if (phase != kOpens && round.baseScore < bid) round.baseScore = bid;

  if (phase == kLandlordKnown) {
    RevealLandlord(client, packet, round.viewOf(packet.seat() & 7u), RevealVariant::Bidding);
  } else if (phase == kAnnounced) {
    const int view = round.viewOf(packet.seat() & 7u);
    showBid(client, packet, view, bid);
    passTurnOn(client, view);
  } else if (phase == kOpens) {
    const int first = round.viewOf(packet.seat() & 15u);
    if (first == 0 && !IsWatching(client))
      askLocalBidder(client, true);
    else
      StartTurnClock(client, first, kBidSeconds, PumpTask::TurnCountdown);
  }
  setVoiceVariants(client);
}

void PressBid(TableClient& client, int index) {
  if (!client.connection().loginConfirmed || index < 0 || index > 3) return;
  Scene& scene = client.scene();
  client.round().myCallTurn = false;
  HideTurnClock(client);
  client.stopReadyCountdown();
  wire::Packet bid = wire::Packet::withCommand(wire::toByte(wire::Command::CallLandlord), client.round().ownMask());
  bid[11] = kBids[index];
  client.sendPacket(bid);
  for (int g = 0; g < 4; ++g) {
    Control& button = scene.main("btnJiaofen", g);
    button.visible = false;
    button.enabled = false;
  }
}

}  // namespace velmora::client
