// The player information dialog shown while the pointer rests on an avatar.
#include <cmath>
#include <string>

#include "client/app/table_client.h"
#include "client/results/seat_info.h"

namespace velmora::client {
namespace {

constexpr std::string_view kInfo = "Information";
constexpr const char* kCaptions[9] = {"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                                      "登录次数", "掉线次数", "胜场次数", "败场次数"};
constexpr double kWidth = 220, kRowHeight = 20, kTopMargin = 12, kCaptionWidth = 76;

std::string decimal(std::int64_t n) { return std::to_string(n); }

void fillRows(Scene& scene, const PlayerInfo& info) {
  const std::string values[9] = {info.nickname,           info.sex == 0 ? "女" : "男", info.location,
                                 decimal(info.points),    decimal(info.credit),       decimal(info.logins),
                                 decimal(info.disconnections), decimal(info.wins),    decimal(info.losses)};
  for (int i = 0; i < 9; ++i) {
    Control& caption = scene.control(kInfo, "InfCaption", i);
    Control& value = scene.control(kInfo, "Inf", i);
    caption.kind = value.kind = ControlKind::Label;
    caption.caption = kCaptions[i];
    value.caption = values[i];
    caption.left = 10;
    value.left = 10 + kCaptionWidth;
    caption.top = value.top = kTopMargin + kRowHeight * i;
    caption.width = kCaptionWidth;
    value.width = kWidth - value.left - 8;
    caption.height = value.height = kRowHeight;
    caption.visible = value.visible = true;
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
      dialog.top = PT + T + (client.view().layoutScale < 1 ? 0.30 : 0.42) * H;
      break;
    case 1:
      dialog.left = PL + L;
      dialog.top = PT + T + 0.11 * H;
      break;
    default:
      dialog.left = L + static_cast<double>(static_cast<long>(std::lround(2 * W)) / 3);
      dialog.top = PT + T + 0.11 * H;
      break;
  }
  if (dialog.width <= 0) {
    dialog.width = kWidth;
    dialog.height = 2 * kTopMargin + 9 * kRowHeight;
  }
}

}  // namespace

void ShowInfoPanel(TableClient& client, int view) {
  if (view < 0 || view >= kSeats) return;
  Form& dialog = client.scene().form(kInfo);
  const PlayerInfo& info = client.seating().info[view];
  if (dialog.visible || info.nickname.empty()) return;
  place(client, dialog, view);
  fillRows(client.scene(), info);
  dialog.visible = true;
}

}  // namespace velmora::client
