// What only the window system can do for the table: screen size (or the one
// VELMORA_SCREEN names), minimise and restore, message boxes (also written
// to stderr), the browser, the single-instance lock and the advert panes.
#pragma once

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

#include "client/platform/window_port.h"

namespace velmora::client::qt {

class FrontEnd;

// "WxH" with both parts positive, else nothing.
std::optional<ScreenSize> ParseScreenSize(const QString& text);

class WindowServices final : public WindowPort {
 public:
  WindowServices(FrontEnd& front, QString programFolder);
  ScreenSize screenSize() const override;
  void minimise() override;
  void restore() override;
  void maximise() override;
  bool isMinimised() const override;
  void setTopmost(std::string_view form, bool topmost) override;
  void focus(std::string_view form, std::string_view control, int index) override;
  void startWindowMove() override;
  void messageBox(std::string_view title, std::string_view text) override;
  void openWebAddress(std::string_view address) override;
  bool anotherInstanceRunning() override;
  void navigateAdvertisement(int pane, std::string_view address) override;

 private:
  FrontEnd& front_;
  QString programFolder_;
  std::unique_ptr<QLockFile> instanceLock_;
};

}  // namespace velmora::client::qt
