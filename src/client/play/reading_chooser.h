// The chooser among the readings of raised cards that have more than one:
// a modal dialog with one row per reading, four to a page.
#pragma once

namespace velmora::client {

class TableClient;

void OpenChooser(TableClient& client);
void CloseChooser(TableClient& client);
// lbSelect(index), lbNext, lbCancel of frmSelect.
void ChooseReading(TableClient& client, int index);
void TurnChooserPage(TableClient& client);
void CancelChooser(TableClient& client);

}  // namespace velmora::client
