#pragma once
// Asks the server's lobby API for a seat: POST /api/seat
// {"account": NAME, "password": SECRET}, answered with
// {"host","port","caption","code"}.

#include <QObject>
#include <QString>

#include "lobby/launch_line.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::lobby {

class SeatClient : public QObject {
  Q_OBJECT

 public:
  explicit SeatClient(QObject* parent = nullptr);

  // One request at a time; a new one while another runs is ignored.
  void Request(const QString& apiHost, int apiPort, const QString& account, const QString& password);
  bool busy() const { return pending_ != nullptr; }

 signals:
  void seated(const velmora::lobby::SeatTicket& seat);
  // `status` is the HTTP status, 0 when the lobby API did not answer.
  void failed(const QString& reason, int status);

 private:
  void Finish(QNetworkReply* reply, const QString& account);

  QNetworkAccessManager* network_;
  QNetworkReply* pending_ = nullptr;
};

}  // namespace velmora::lobby
