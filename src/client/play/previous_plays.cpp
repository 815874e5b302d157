/*
 * Swaps each view's current table cards for the play before it and back again: ShowPreviousPlays
 * hides the shown rows and all four wild frames, raises the previous rows and starts the Former
 * timer, and its tick, PreviousPlaysTick, reverses the swap. previousPlaysAllowed guards the pair:
 * it is cleared on show and set again only by the tick, so a second press while the old plays are
 * up does nothing.
 */
#include "client/play/previous_plays.h"

#include "client/app/table_client.h"
#include "client/view/card_render.h"
#include "client/platform/timer_port.h"

namespace velmora::client {
namespace {

void showRow(TableClient& client, int view, const PlayedRow& row, bool shown) {
  for (int j = 0; j < row.count && j < kMaxHand; ++j) {
    if (row.images[j] < 0 || row.images[j] >= kMaxHand) continue;
    Control& image = client.scene().main(CardRowName(view), row.images[j]);
    image.visible = shown;
    if (shown) client.scene().bringToFront(image);
  }
}

}  // namespace

void ShowPreviousPlays(TableClient& client) {
  PlayState& play = client.play();
  if (!client.round().roundInProgress || !play.previousPlaysAllowed) return;
  play.previousPlaysAllowed = false;
  for (int f = 0; f < 4; ++f) client.scene().main("imgWildFrame", f).visible = false;
  for (int v = 0; v < kSeats; ++v) {
    showRow(client, v, play.shownPlay[v], false);
    showRow(client, v, play.previousPlay[v], true);
  }
  client.ports().timers.setEnabled(timer::kFormer, true);
}

void PreviousPlaysTick(TableClient& client) {
  // Disabled first, so the timer delivers a single tick.
  client.ports().timers.setEnabled(timer::kFormer, false);
  PlayState& play = client.play();
  for (int v = 0; v < kSeats; ++v) {
    showRow(client, v, play.previousPlay[v], false);
    showRow(client, v, play.shownPlay[v], true);
  }
  play.previousPlaysAllowed = true;
}

}  // namespace velmora::client
