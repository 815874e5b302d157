// Where the core's steps hand over to the table's presentation: picture
// tables, layout, the display reset, the window fitting, the sound table, and
// the display side of the pump's countdown and bubble jobs.
//
// The defaults do only the scene and state work the connection and round
// logic relies on. The presentation (client/view) and the round-flow work
// (turn clock, bubbles, sound) override them with the full behaviour by
// deriving from this class and installing it with
// TableClient::setPresentation().
#pragma once

#include <string_view>

namespace velmora::client {

class TableClient;

class PresentationSeams {
 public:
  virtual ~PresentationSeams() = default;

  // Load: screen fitting and LayoutScale (filled by the table layout work).
  virtual void fitWindowToScreen(TableClient& client);
  // Load: the sound file table, sound output and the start-up sound.
  virtual void buildSoundTable(TableClient& client);
  // Load: button pictures (image resources work).
  virtual void buildPictureTables(TableClient& client);
  // Load: places every element of the table (table layout work).
  virtual void layoutTable(TableClient& client);
  // Load, after the window is shown: the second layout routine.
  virtual void layoutTableAfterShow(TableClient& client);
  // Clears the table pictures and the display-side round state.
  virtual void resetTableDisplay(TableClient& client);

  // Input that only the presentation reacts to, forwarded by the client's
  // entry points (the front end never calls these itself): the pointer over
  // a control (button highlighting), the left button pressed on or released
  // over a control (the window buttons' pressed pictures) and the
  // advertisement panes' outcome.
  virtual void pointerMoved(TableClient& client, std::string_view form, std::string_view name, int index) {}
  virtual void buttonPressed(TableClient& client, std::string_view form, std::string_view name, int index,
                             bool down) {}
  virtual void advertisementLoaded(TableClient& client, int pane) {}
  virtual void advertisementFailed(TableClient& client, int pane) {}
  // The last step of closing a table: the quick-reply phrase buttons lose
  // their pointer-over highlight.
  virtual void clearPhraseButtonHover(TableClient& client) {}

  // The chat button's picture during the blink. The default records the
  // state only (ChatState::buttonHighlighted); overrides call it too.
  virtual void showChatButton(TableClient& client, bool highlighted);
  // The start button's pressed (or normal) picture; the default records
  // SeatingState::startButtonPressed, overrides call it too.
  virtual void showStartButton(TableClient& client, bool pressed);
};

}  // namespace velmora::client
