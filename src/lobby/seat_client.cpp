/*
 * Sends a seat or watch request to the lobby API and turns its JSON answer into a SeatTicket.
 * Request sets busy_ and posts. Finish runs from the ApiClient callback, clears busy_ and emits
 * either seated or failed, so one of the two follows each request that was accepted.
 */
#include "lobby/seat_client.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "lobby/api_client.h"
#include "lobby/refusals.h"

namespace velmora::lobby {

SeatClient::SeatClient(ApiClient& api, QObject* parent) : QObject(parent), api_(api) {}

void SeatClient::Request(const QString& account, const QString& password, SeatWish wish) {
  // A call made while a request runs is dropped without any signal.
  if (busy_) return;
  const bool watching = wish.kind == SeatWish::Kind::Watch;
  QJsonObject fields{{QStringLiteral("account"), account}, {QStringLiteral("password"), password}};
  // AnyTable sends no table, and the server chooses one.
  if (wish.kind != SeatWish::Kind::AnyTable) fields.insert(QStringLiteral("table"), wish.table);
  // Table numbers repeat across servers: the server's name says which one.
  if (!wish.server.isEmpty()) fields.insert(QStringLiteral("server"), wish.server);
  busy_ = true;
  api_.Post(watching ? QStringLiteral("/api/watch") : QStringLiteral("/api/seat"), fields, this,
            [this, account, watching](const ApiAnswer& answer) { Finish(answer, account, watching); });
}

void SeatClient::Finish(const ApiAnswer& answer, const QString& account, bool watching) {
  busy_ = false;
  if (!answer.ok()) {
    emit failed(Refusals::Describe(answer, watching ? ApiRequest::Watch : ApiRequest::Seat), answer.status);
    return;
  }
  const int status = answer.status;
  const QJsonDocument& document = answer.json;
  const QJsonObject object = document.object();
  const QJsonValue host = object.value(QStringLiteral("host"));
  const QJsonValue port = object.value(QStringLiteral("port"));
  const QJsonValue caption = object.value(QStringLiteral("caption"));
  const QJsonValue code = object.value(QStringLiteral("code"));
  const QJsonValue watchedSeat = object.value(QStringLiteral("seat"));
  // The whole answer is refused if any required field has the wrong type. caption may be absent
  // and then gives an empty caption; seat is required only when watching.
  if (!document.isObject() || !host.isString() || !port.isDouble() || !code.isString() ||
      !(caption.isString() || caption.isUndefined()) || (watching && !watchedSeat.isDouble())) {
    emit failed(tr("The server answered something that is not a seat."), status);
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
  // Outside watching, watchedSeat keeps SeatTicket's default.
  if (watching) seat.watchedSeat = (watched == 1 || watched == 2 || watched == 4) ? static_cast<int>(watched) : -1;
  emit seated(seat);
}

}  // namespace velmora::lobby
