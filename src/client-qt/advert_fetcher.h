// Fetches the advertisement pages. Only http(s) addresses are followed; the
// answer is shown as a plain picture or as text, and nothing in it ever runs.
#pragma once

#include <QNetworkAccessManager>
#include <QString>
#include <array>

#include "scene_painter.h"

namespace velmora::client::qt {

class FrontEnd;

class AdvertFetcher {
 public:
  explicit AdvertFetcher(FrontEnd& front);
  void navigate(int pane, const QString& address);
  // What pane 1 or 2 shows once loaded, or nullptr.
  const AdvertView* view(int pane) const;

 private:
  void finished(int pane, QNetworkReply* reply);
  void report(int pane, bool loaded);

  FrontEnd& front_;
  QNetworkAccessManager network_;
  std::array<AdvertView, 3> views_{};
  std::array<bool, 3> loaded_{};
};

}  // namespace velmora::client::qt
