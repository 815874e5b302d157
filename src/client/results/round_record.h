// The record of settled rounds in "info.qx": one section per round holding
// every line of the score sheet, so a past round's sheet can be shown again.
#pragma once

namespace velmora::client {

class TableClient;

// The captions of the score sheet and the history dialog.
void LabelResultDialogs(TableClient& client);

void WriteRoundRecord(TableClient& client, int round);
// Fills the score sheet with the round's stored lines (an empty sheet when
// the file or the round is missing).
void ShowRoundRecord(TableClient& client, int round);
// A click on line `line` of the history's round list: that round's sheet.
void ShowHistoryRound(TableClient& client, int line);

}  // namespace velmora::client
