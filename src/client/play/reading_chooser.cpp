/*
 * Lays out and runs the frmSelect dialog from which the player picks one reading of the raised
 * cards. OpenChooser fills and places up to nine label rows from play().readings, TurnChooserPage
 * flips between rows 0..3 and rows 4..8, and ChooseReading closes the dialog and hands the chosen
 * reading to PlayReading. The lbNext caption doubles as the page state. Every position is in
 * dialog pixels and is set again on each open.
 */
#include "client/play/reading_chooser.h"

#include <string>

#include "client/app/table_client.h"
#include "client/play/own_play.h"

namespace velmora::client {
namespace {

constexpr std::string_view kChooser = "frmSelect";
constexpr int kRowsPerPage = 4;
constexpr int kRows = 9;
// The rows stand below the dialog's painted title strip (28 pixels), a
// second page of nine readings included; the page and cancel buttons along
// the bottom.
constexpr double kRowLeft = 24, kRowTop = 58, kRowWidth = 200, kRowHeight = 22;
constexpr double kButtonTop = 184, kButtonWidth = 90, kButtonHeight = 24;
constexpr double kNextLeft = 24, kCancelLeft = 246;

// Ranks 3..10 print as digits and 11..17 by name; any other value gives an empty string, which a
// caption simply skips.
std::string rankName(int rank) {
  switch (rank) {
    case 11: return "J";
    case 12: return "Q";
    case 13: return "K";
    case 14: return "A";
    case 15: return "2";
    case 16: return "小王";
    case 17: return "大王";
    default: return rank >= 3 && rank <= 10 ? std::to_string(rank) : std::string();
  }
}

Control& row(TableClient& client, int i) { return client.scene().control(kChooser, "lbSelect", i); }

void showRow(TableClient& client, int i, bool shown) {
  Control& label = row(client, i);
  label.visible = shown;
  label.enabled = shown;
}

// Rows 0..3 on the first page, 4..8 on the second; a second page of nine
// readings starts a little higher so all five fit.
void placeRows(TableClient& client, int readings) {
  for (int i = 0; i < kRows; ++i) {
    Control& label = row(client, i);
    label.kind = ControlKind::Label;
    label.left = kRowLeft;
    label.width = kRowWidth;
    label.height = kRowHeight;
    const int onPage = i < kRowsPerPage ? i : i - kRowsPerPage;
    // Example with nine readings: row 4 sits at 58 − 26.4 = 31.6 and row 8 at 31.6 + 4·26.4 =
    // 137.2, the same bottom as row 3 on page one (58 + 3·26.4). With fewer readings the second
    // page starts at 58.
    const double pageTop = i >= kRowsPerPage && readings == kRows ? kRowTop - 1.2 * kRowHeight : kRowTop;
    label.top = pageTop + 1.2 * kRowHeight * onPage;
    label.fontSize = 12;
  }
}

void placeButton(Control& label, double left) {
  label.kind = ControlKind::Label;
  label.left = left;
  label.top = kButtonTop;
  label.width = kButtonWidth;
  label.height = kButtonHeight;
  label.fontSize = 12;
}

void centre(TableClient& client, Form& dialog) {
  const Form& main = client.scene().form("MainForm");
  // A dialog without a set width gets 260 by 190 before it is centred on MainForm.
  if (dialog.width <= 0) {
    dialog.width = 260;
    dialog.height = 190;
  }
  dialog.left = main.left + (main.width - dialog.width) / 2;
  dialog.top = main.top + (main.height - dialog.height) / 2;
}

void closeAndShowTheTable(TableClient& client) {
  CloseChooser(client);
  client.scene().form("Score").visible = false;
  client.scene().form("Hero").visible = false;
}

}  // namespace

void OpenChooser(TableClient& client) {
  const cards::ReadingTable& readings = client.play().readings;
  placeRows(client, readings.count);
  for (int r = 0; r < kRows; ++r) {
    std::string caption;
    // Every row gets a caption, and unused rows an empty one, so captions from an earlier open do
    // not linger.
    if (r < readings.count) {
      const cards::Reading& reading = readings.rows[r];
      for (int j = 0; j < reading.cardCount; ++j) caption += rankName(reading.positionRanks[j]);
    }
    row(client, r).caption = caption;
    showRow(client, r, r < readings.count && r < kRowsPerPage);
  }
  Control& next = client.scene().control(kChooser, "lbNext");
  placeButton(next, kNextLeft);
  next.caption = "下一页";
  next.visible = next.enabled = readings.count >= kRowsPerPage;
  Control& cancel = client.scene().control(kChooser, "lbCancel");
  placeButton(cancel, kCancelLeft);
  cancel.caption = "取 消";
  cancel.visible = true;
  Form& dialog = client.scene().form(kChooser);
  centre(client, dialog);
  dialog.topmost = true;
  dialog.visible = true;
}

void CloseChooser(TableClient& client) {
  if (const Form* dialog = client.scene().findForm(kChooser); dialog && dialog->visible)
    client.scene().form(kChooser).visible = false;
}

void TurnChooserPage(TableClient& client) {
  const int readings = client.play().readings.count;
  Control& next = client.scene().control(kChooser, "lbNext");
  // The caption tells which page is showing: the first caption means page one, so the press goes
  // to page two and the caption switches.
  const bool toSecond = next.caption == "下一页";
  next.caption = toSecond ? "上一页" : "下一页";
  for (int r = 0; r < readings && r < kRows; ++r) showRow(client, r, toSecond ? r >= kRowsPerPage : r < kRowsPerPage);
}

void CancelChooser(TableClient& client) { CloseChooser(client); }

void ChooseReading(TableClient& client, int index) {
  const cards::ReadingTable& readings = client.play().readings;
  if (index < 0 || index >= readings.count) return;
  // Copied, so PlayReading gets its own value even if play().readings changes while it runs.
  const cards::Reading chosen = readings.rows[index];
  // Score and Hero are hidden as well, so the table is in view for the play.
  closeAndShowTheTable(client);
  PlayReading(client, chosen);
}

}  // namespace velmora::client
