// The close controls of the score sheet, the history and the illegal-play
// notice. (The chat history and the sound settings route their own.)
#pragma once

namespace velmora::client {

class TableClient;
struct ControlRef;

// Handles a click on one of those controls; false for any other control.
bool PressDialogButton(TableClient& client, const ControlRef& control);

}  // namespace velmora::client
