/*
 * Keeps one window per scene form except MainForm, made the first time that form is visible and
 * synced on every call after that, including while it is hidden. The table window is disabled
 * while any visible modal form exists.
 */
#include "dialog_windows.h"

namespace velmora::client::qt {

DialogWindows::~DialogWindows() = default;

void DialogWindows::sync(QPoint tableOffset) {
  bool modalShown = false;
  for (const Form& form : host_.scene().forms()) {
    if (form.name == "MainForm") continue;
    auto it = windows_.find(form.name);
    if (it == windows_.end()) {
      if (!form.visible) continue;
      it = windows_.emplace(form.name, std::make_unique<FormWindow>(host_, form.name, table_)).first;
    }
    it->second->sync(form, tableOffset);
    modalShown |= form.visible && form.modal;
  }
  // setEnabled runs only when the state has to change: a modal form appears, or the last one goes
  // away.
  if (table_.isEnabled() == modalShown) table_.setEnabled(!modalShown);
}

FormWindow* DialogWindows::find(std::string_view form) {
  auto it = windows_.find(form);
  return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace velmora::client::qt
