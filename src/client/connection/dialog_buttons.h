// The close controls of the score sheet and the history. (The chat history,
// the sound settings and the playing phase's dialogs route their own.)
#pragma once

namespace velmora::client {

class TableClient;
struct ControlRef;

// Handles a click on one of those controls; false for any other control.
bool PressDialogButton(TableClient& client, const ControlRef& control);

}  // namespace velmora::client
