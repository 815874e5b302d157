// The table window: the MainForm of the scene, drawn without the system's
// frame. Its chat box is a real line edit kept in step with the scene's
// `Chat` control; keys go to the core as keys of the chat box or the table.
#pragma once

#include <QLineEdit>
#include <QSize>

#include "form_view.h"

namespace velmora::client::qt {

class TableWindow final : public FormView {
 public:
  explicit TableWindow(SceneHost& host);

  // Brings size, place, visibility and the chat box in line with the scene
  // and repaints what changed.
  void sync();
  void focusChat();

 protected:
  KeyTarget keyTarget() const override { return {chat_.hasFocus() ? "Chat" : "Pic1", 0}; }
  // The table moves by its title strip only (the core starts that move).
  void pressedOnBareForm() override {}
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void syncChatBox(const Scene& scene);

  QLineEdit chat_;
  QSize appliedSize_;
  QPoint appliedPlace_{-1, -1};
  // What the chat box shows, as last given to it.
  QRect chatBounds_;
  double chatFontSize_ = 0;
  std::string chatText_;
};

}  // namespace velmora::client::qt
