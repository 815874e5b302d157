#include "lobby/seat_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace velmora::lobby {
namespace {

constexpr int kRequestTimeoutMs = 10000;
constexpr qsizetype kMaxAnswerBytes = 64 * 1024;
constexpr qsizetype kMaxShownErrorChars = 200;

}  // namespace

SeatClient::SeatClient(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this)) {}

void SeatClient::Request(const QString& apiHost, int apiPort, const QString& account, const QString& password,
                         SeatWish wish) {
  if (pending_) return;
  const bool watching = wish.kind == SeatWish::Kind::Watch;
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(apiHost);
  url.setPort(apiPort);
  url.setPath(watching ? QStringLiteral("/api/watch") : QStringLiteral("/api/seat"));
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(kRequestTimeoutMs);
  QJsonObject fields{{QStringLiteral("account"), account}, {QStringLiteral("password"), password}};
  if (wish.kind != SeatWish::Kind::AnyTable) fields.insert(QStringLiteral("table"), wish.table);
  pending_ = network_->post(request, QJsonDocument(fields).toJson(QJsonDocument::Compact));
  connect(pending_, &QNetworkReply::finished, this,
          [this, reply = pending_, account, watching] { Finish(reply, account, watching); });
}

void SeatClient::Finish(QNetworkReply* reply, const QString& account, bool watching) {
  reply->deleteLater();
  pending_ = nullptr;
  const QByteArray answer = reply->read(kMaxAnswerBytes);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError && status == 0) {
    emit failed(QStringLiteral("the lobby API did not answer: %1").arg(reply->errorString()), 0);
    return;
  }
  if (status != 200) {
    // The server explains a refusal in {"error": TEXT}.
    const QJsonValue error = QJsonDocument::fromJson(answer).object().value(QStringLiteral("error"));
    const QString why = error.isString() ? error.toString() : QString::fromUtf8(answer);
    emit failed(QStringLiteral("the lobby API refused the seat (HTTP %1): %2")
                    .arg(status)
                    .arg(why.left(kMaxShownErrorChars)),
                status);
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(answer);
  const QJsonObject object = document.object();
  const QJsonValue host = object.value(QStringLiteral("host"));
  const QJsonValue port = object.value(QStringLiteral("port"));
  const QJsonValue caption = object.value(QStringLiteral("caption"));
  const QJsonValue code = object.value(QStringLiteral("code"));
  const QJsonValue watchedSeat = object.value(QStringLiteral("seat"));
  if (!document.isObject() || !host.isString() || !port.isDouble() || !code.isString() ||
      !(caption.isString() || caption.isUndefined()) || (watching && !watchedSeat.isDouble())) {
    emit failed(QStringLiteral("the lobby API answered something that is not a seat"), status);
    return;
  }
  const double portNumber = port.toDouble();
  SeatTicket seat;
  seat.account = account.toStdString();
  seat.host = host.toString().toStdString();
  // Out-of-range or fractional ports become 0, which the launch line refuses.
  seat.port = (portNumber >= 1 && portNumber <= 65535 && portNumber == static_cast<int>(portNumber))
                  ? static_cast<int>(portNumber)
                  : 0;
  seat.caption = caption.toString().toStdString();
  seat.code = code.toString().toStdString();
  // Anything but 1, 2 or 4 becomes -1, which the launch line refuses.
  const double watched = watchedSeat.toDouble();
  if (watching) seat.watchedSeat = (watched == 1 || watched == 2 || watched == 4) ? static_cast<int>(watched) : -1;
  emit seated(seat);
}

}  // namespace velmora::lobby
