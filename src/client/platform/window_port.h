// Services of the table window and the desktop around it. Geometry, captions
// and visibility of the window and its dialogs live in the scene; this port is
// for what only the window system can do.
#pragma once

#include <string_view>

namespace velmora::client {

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;
  // The screen the client behaves as if it ran on (VELMORA_SCREEN may set it).
  virtual ScreenSize screenSize() const = 0;

  virtual void minimise() = 0;
  virtual void restore() = 0;
  virtual void maximise() = 0;
  virtual bool isMinimised() const = 0;
  // Form names as in the scene ("MainForm", "frmOtherExit", ...).
  virtual void setTopmost(std::string_view form, bool topmost) = 0;
  virtual void focus(std::string_view form, std::string_view control, int index) = 0;
  // The system's window move, started by a press on the title label.
  virtual void startWindowMove() = 0;

  // Also written to stderr as "velmora: message box: <title>: <text>".
  virtual void messageBox(std::string_view title, std::string_view text) = 0;
  virtual void openWebAddress(std::string_view address) = 0;
  // Another copy of the client already runs from the same program folder.
  virtual bool anotherInstanceRunning() = 0;
  // Advertisement panes 1 and 2. The front end reports the outcome as
  // TableClient::onAdvertisementLoaded / onAdvertisementFailed.
  virtual void navigateAdvertisement(int pane, std::string_view address) = 0;
};

}  // namespace velmora::client
