// The player information dialog shown while the pointer rests on an avatar.
#include <cmath>
#include <string>

#include "client/app/table_client.h"
#include "client/results/amounts.h"
#include "client/results/seat_info.h"

namespace velmora::client {
namespace {

constexpr std::string_view kInfo = "Information";

std::string decimal(std::int32_t n) { return std::to_string(n); }

// The values beside the dialog's own field names (laid out with the dialog).
void fillValues(Scene& scene, const PlayerInfo& info) {
  // The order matches the dialog's value labels "Inf" 0..8. A sex of 0 reads 女, anything else 男,
  // and the amounts are written by WholeNumber as whole decimals.
  const std::string values[9] = {info.nickname,           info.sex == 0 ? "女" : "男", info.location,
                                 WholeNumber(info.points), WholeNumber(info.credit),       decimal(info.logins),
                                 decimal(info.disconnections), decimal(info.wins),    decimal(info.losses)};
  for (int i = 0; i < 9; ++i) {
    Control& value = scene.control(kInfo, "Inf", i);
    value.kind = ControlKind::Label;
    value.caption = values[i];
    value.visible = true;
  }
}

// Where the dialog stands, beside the avatar it describes.
void place(TableClient& client, Form& dialog, int view) {
  const Form& window = client.scene().form("MainForm");
  const Control& table = client.scene().main("Pic1");
  const double L = window.left, T = window.top, W = window.width, H = window.height;
  const double PL = table.left, PT = table.top;
  switch (view) {
    case 0:
      dialog.left = PL + L;
      // The own seat's dialog stands lower down: 0.42 of the window height, or 0.30 when the
      // layout is scaled below 1.
      dialog.top = PT + T + (client.view().layoutScale < 1 ? 0.30 : 0.42) * H;
      break;
    case 1:
      dialog.left = PL + L;
      dialog.top = PT + T + 0.11 * H;
      break;
    default:
      // Two thirds of the width, rounded and then cut to a whole number. Example: W = 1000 gives
      // 2000 / 3 = 666.
      dialog.left = L + static_cast<double>(static_cast<long>(std::lround(2 * W)) / 3);
      dialog.top = PT + T + 0.11 * H;
      break;
  }
}

}  // namespace

void ShowInfoPanel(TableClient& client, int view) {
  // A view outside 0..kSeats-1 shows nothing.
  if (view < 0 || view >= kSeats) return;
  Form& dialog = client.scene().form(kInfo);
  const PlayerInfo& info = client.seating().info[view];
  // An open dialog is neither moved nor refilled, and an empty seat (no nickname) opens no dialog.
  if (dialog.visible || info.nickname.empty()) return;
  place(client, dialog, view);
  fillValues(client.scene(), info);
  dialog.visible = true;
}

}  // namespace velmora::client
