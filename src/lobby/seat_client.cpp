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

void SeatClient::Request(const QString& apiHost, int apiPort, const QString& account, const QString& password) {
  if (pending_) return;
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  url.setHost(apiHost);
  url.setPort(apiPort);
  url.setPath(QStringLiteral("/api/seat"));
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(kRequestTimeoutMs);
  const QByteArray body =
      QJsonDocument(QJsonObject{{QStringLiteral("account"), account}, {QStringLiteral("password"), password}})
          .toJson(QJsonDocument::Compact);
  pending_ = network_->post(request, body);
  connect(pending_, &QNetworkReply::finished, this,
          [this, reply = pending_, account] { Finish(reply, account); });
}

void SeatClient::Finish(QNetworkReply* reply, const QString& account) {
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
  if (!document.isObject() || !host.isString() || !port.isDouble() || !code.isString() ||
      !(caption.isString() || caption.isUndefined())) {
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
  emit seated(seat);
}

}  // namespace velmora::lobby
