/*
 * Drives the turn clock and the speech bubbles from periodic pump tasks. StartTurnClock or
 * StartReadyCountdown places and shows the clock, sets RoundState.clockSeconds and arms a task.
 * TurnCountdownStep or ReadyCountdownStep then counts down once per tick, and only the turn step
 * acts at zero, answering for the local player and disarming itself. TakeBubbleView records the
 * bubble view and arms BubbleHide, whose step hides it.
 */
#include "client/round/turn_clock.h"

#include <string>

#include "client/app/table_client.h"
#include "client/play/own_play.h"
#include "client/round/round_handlers.h"
#include "client/sound/sound_player.h"

namespace velmora::client {
namespace {

// Seconds below this show red and, on the turn clock, sound the warning: 6 stays green, 5 turns
// red.
constexpr int kWarningBelow = 6;
// Number sits this far right of and below the clock picture's corner.
constexpr double kNumberDx = 48, kNumberDy = 5;

void showSeconds(TableClient& client) {
  Control& number = client.scene().main("Number");
  const int seconds = client.round().clockSeconds;
  number.caption = std::to_string(seconds);
  number.colour = seconds < kWarningBelow ? kClockRed : kClockGreen;
}

void placeClock(TableClient& client, int view) {
  Scene& scene = client.scene();
  const double s = client.view().layoutScale;
  Control& clock = scene.main("Time_Img");
  switch (view) {
    case 0: clock.left = 800 * s; clock.top = 550 * s; break;
    case 1: clock.left = 0; clock.top = 235 * s; break;
    // View 2 and any other value share this branch, aligned to the wild panel's left edge; with s
    // = 1.5 the number then sits 72 right of and 7.5 below the clock's corner.
    default: clock.left = scene.main("imgWildPanel").left; clock.top = 235 * s; break;
  }
  Control& number = scene.main("Number");
  number.left = clock.left + kNumberDx * s;
  number.top = clock.top + kNumberDy * s;
}

// The answer the local player gives by letting the clock run out.
void answerForTheLocalPlayer(TableClient& client) {
  RoundState& round = client.round();
  Scene& scene = client.scene();
  client.play().myTurnToPlay = false;
  HideIllegalPlayNotice(client);
  for (int i = 0; i <= 2; ++i) scene.main("Operation", i).visible = false;
  // The three checks are independent, so every flag still set at time-out sends its answer, in
  // this order.
  if (round.countdownIsPlayTurn) TimeoutPlayOrPass(client);
  if (round.offeredCall > 0) PressCallOption(client, 1);
  if (round.myCallTurn && !round.callingClosed) PressCallLandlord(client, 1);
}

}  // namespace

int PassBubble(int view) { return view == 1 ? 235 : 238; }

void StartTurnClock(TableClient& client, int view, int seconds, PumpTask task) {
  RoundState& round = client.round();
  placeClock(client, view);
  client.connection().pump.arm(task);
  // This clears the play-turn mark, so a caller that wants the time-out to play or pass must set
  // countdownIsPlayTurn after this call.
  if (task == PumpTask::TurnCountdown) round.countdownIsPlayTurn = false;
  round.clockSeconds = static_cast<std::int16_t>(seconds);
  showSeconds(client);
  Scene& scene = client.scene();
  for (const char* name : {"Time_Img", "Number"}) {  // the seconds above the clock picture
    Control& c = scene.main(name);
    c.visible = true;
    scene.bringToFront(c);
  }
}

void StartReadyCountdown(TableClient& client, ReadyClockPlace place) {
  constexpr int kReadySeconds = 15;
  Scene& scene = client.scene();
  if (place == ReadyClockPlace::OwnSeat) placeClock(client, 0);
  client.round().clockSeconds = kReadySeconds;
  client.connection().pump.arm(PumpTask::ReadyCountdown);
  Control& number = scene.main("Number");
  number.caption = std::to_string(kReadySeconds);
  // Red only at the start: the first step repaints through showSeconds, and 14 shows green.
  number.colour = kClockRed;
  Control& clock = scene.main("Time_Img");
  clock.visible = number.visible = true;
  scene.bringToFront(clock);
  scene.bringToFront(number);
}

void HideTurnClock(TableClient& client) {
  client.scene().main("Number").visible = false;
  client.scene().main("Time_Img").visible = false;
}

void TurnCountdownStep(TableClient& client) {
  RoundState& round = client.round();
  if (round.clockSeconds >= 1) {
    --round.clockSeconds;
    showSeconds(client);
    if (round.clockSeconds < kWarningBelow) sound::playClockWarning(client);
    return;
  }
  // Time-out.
  // Closing the modal chooser gives the table window its input back.
  Scene& scene = client.scene();
  if (const Form* chooser = scene.findForm("frmSelect"); chooser && chooser->visible)
    scene.form("frmSelect").visible = false;
  // Returning here leaves the task armed and clockSeconds at 0, so each later tick retries the
  // time-out.
  if (!client.ports().socket.isConnected()) return;  // the next second tries again
  answerForTheLocalPlayer(client);
  HideTurnClock(client);
  // Back to the default so a later start does not begin at 0; clearing the flag last ends the
  // ticks.
  round.clockSeconds = round.defaultClockSeconds;
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
}

void ReadyCountdownStep(TableClient& client) {
  RoundState& round = client.round();
  // At 0 it stops without an answer and leaves its task armed.
  if (round.clockSeconds < 1) return;
  --round.clockSeconds;
  showSeconds(client);
}

void TakeBubbleView(TableClient& client, int view) {
  RoundState& round = client.round();
  // Only an earlier bubble of a different view above 0 is hidden, so repeating a view keeps its
  // bubble shown.
  if (round.bubbleView > 0 && round.bubbleView != view) client.scene().main("Speak", round.bubbleView).visible = false;
  round.bubbleView = static_cast<std::int16_t>(view);
  client.connection().pump.arm(PumpTask::BubbleHide);
}

void ShowBubble(TableClient& client, int view, int picture) {
  TakeBubbleView(client, view);
  if (view <= 0) return;
  Control& bubble = client.scene().main("Speak", view);
  bubble.pictureId = picture;
  bubble.visible = true;
}

void BubbleHideStep(TableClient& client) {
  const int view = client.round().bubbleView;
  // Only views 1 and 2 own a Speak bubble; the chat word is hidden whatever the view.
  if (view == 1 || view == 2) client.scene().main("Speak", view).visible = false;
  client.scene().main("Words").visible = false;
}

}  // namespace velmora::client
