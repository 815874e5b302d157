#include "advert_fetcher.h"

#include <QNetworkReply>
#include <QTimer>

#include "client/view/ad_page_text.h"
#include "client/view/ad_panes.h"
#include "front_end.h"
#include "table_window.h"

namespace velmora::client::qt {
namespace {

constexpr qint64 kMaxPageBytes = 512 * 1024;

}  // namespace

AdvertFetcher::AdvertFetcher(FrontEnd& front) : front_(front) {
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  network_.setTransferTimeout(10000);
}

void AdvertFetcher::navigate(int pane, const QString& address) {
  if (pane != 1 && pane != 2) return;
  loaded_[pane] = false;
  const QByteArray utf8 = address.toUtf8();
  if (!IsAllowedAdvertAddress(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))) {
    QTimer::singleShot(0, [this, pane] { report(pane, false); });
    return;
  }
  QNetworkReply* reply = network_.get(QNetworkRequest(QUrl(address)));
  QObject::connect(reply, &QNetworkReply::downloadProgress, [reply](qint64 received, qint64) {
    if (received > kMaxPageBytes) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, [this, pane, reply] { finished(pane, reply); });
}

void AdvertFetcher::finished(int pane, QNetworkReply* reply) {
  reply->deleteLater();
  const QUrl url = reply->url();
  if (reply->error() != QNetworkReply::NoError || (url.scheme() != "http" && url.scheme() != "https")) {
    report(pane, false);
    return;
  }
  const QByteArray body = reply->readAll();
  const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
  AdvertView view;
  if (type.startsWith("image/")) {
    view.image = QImage::fromData(body);
    if (view.image.isNull()) {
      report(pane, false);
      return;
    }
  } else if (type.startsWith("text/html")) {
    // Read for its text only, in one bounded pass on this thread: scripts and
    // styles are dropped unread, no link or resource in the page is ever
    // followed, and a page nested too deeply (or too slow to read) is not
    // shown at all.
    auto text = AdvertPageText(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!text) {
      report(pane, false);
      return;
    }
    view.text = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
  } else if (type.startsWith("text/") || type.isEmpty()) {
    view.text = QString::fromUtf8(body).simplified();
  } else {
    report(pane, false);
    return;
  }
  views_[pane] = std::move(view);
  report(pane, true);
}

void AdvertFetcher::report(int pane, bool loaded) {
  loaded_[pane] = loaded;
  front_.deliver([pane, loaded](TableClient& c) {
    if (loaded)
      c.onAdvertisementLoaded(pane);
    else
      c.onAdvertisementFailed(pane);
  });
  // A pane's page is not in the scene: a pane already showing draws its new page.
  front_.window().redrawAll();
  front_.window().refresh();
}

const AdvertView* AdvertFetcher::view(int pane) const {
  if ((pane != 1 && pane != 2) || !loaded_[pane]) return nullptr;
  return &views_[pane];
}

}  // namespace velmora::client::qt
