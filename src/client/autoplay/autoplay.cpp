#include "client/autoplay/autoplay.h"

#include "client/app/table_client.h"
#include "client/autoplay/turn_answers.h"
#include "client/platform/timer_port.h"
#include "client/view/picture_ids.h"

namespace velmora::client {
namespace {

// How often the table is looked at; a pause is counted from the first look
// that found the decision open.
constexpr int kLookIntervalMs = 100;

// The controls whose click is the player taking a turn into their own hands.
constexpr std::string_view kPlayerControls[] = {"cardImage0", "Operation", "btnCallLandlord", "btnJiaofen",
                                                 "btnCallOption"};
constexpr std::string_view kRightClickPlays[] = {"cardImage0", "Pic1", "Pic2"};

template <std::size_t N>
void switchOffOn(TableClient& client, const ControlRef& control, const std::string_view (&names)[N]) {
  if (!client.autoPlay().on || control.form != "MainForm") return;
  for (std::string_view name : names)
    if (control.name == name) {
      SwitchAutoPlay(client, false);
      return;
    }
}

// A pause as a person might take: the configured base and up to half as
// much again, drawn by the client's random port.
std::int64_t pauseMs(TableClient& client) {
  const int base = client.config().autoPlayPauseMs;
  if (base <= 0) return 0;
  return base + client.ports().random.below(static_cast<std::uint32_t>(base / 2 + 1));
}

void showToggle(TableClient& client, bool on) {
  Control& button = client.scene().main("btnAutoPlay");
  button.pictureId = on ? pictures::kAutoPlayButtonOn : pictures::kAutoPlayButton;
}

}  // namespace

void SwitchAutoPlay(TableClient& client, bool on) {
  AutoPlayState& state = client.autoPlay();
  state.on = on;
  state.pending = OpenTurn::None;
  TimerPort& timers = client.ports().timers;
  timers.setInterval(timer::kAutoPlay, kLookIntervalMs);
  timers.setEnabled(timer::kAutoPlay, on);
  showToggle(client, on);
}

void ToggleAutoPlay(TableClient& client) { SwitchAutoPlay(client, !client.autoPlay().on); }

void AutoPlayTick(TableClient& client) {
  AutoPlayState& state = client.autoPlay();
  if (!state.on) return;
  const OpenTurn open = OpenTurnOf(client);
  const std::int64_t now = client.ports().clock.nowMs();
  if (open != state.pending) {
    state.pending = open;
    state.dueAtMs = now + pauseMs(client);
  }
  if (open == OpenTurn::None || now < state.dueAtMs) return;
  state.pending = OpenTurn::None;
  AnswerTurn(client, open);
}

void NotePlayerClick(TableClient& client, const ControlRef& control) { switchOffOn(client, control, kPlayerControls); }

void NotePlayerRightClick(TableClient& client, const ControlRef& control) {
  switchOffOn(client, control, kRightClickPlays);
}

}  // namespace velmora::client
