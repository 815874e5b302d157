// The windows of the dialog forms, made when a form is first shown and kept
// in line with the scene afterwards. While a modal form shows, the table
// window takes no input.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "form_window.h"

namespace velmora::client::qt {

class DialogWindows {
 public:
  DialogWindows(SceneHost& host, QWidget& table) : host_(host), table_(table) {}
  ~DialogWindows();

  // `tableOffset`: how far the table window stands from its place in the scene.
  void sync(QPoint tableOffset);
  // The window of `form`, if it has been made.
  FormWindow* find(std::string_view form);

 private:
  SceneHost& host_;
  QWidget& table_;
  std::map<std::string, std::unique_ptr<FormWindow>, std::less<>> windows_;
};

}  // namespace velmora::client::qt
