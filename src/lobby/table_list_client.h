#pragma once
// Asks the server's lobby API for its tables: GET /api/tables, answered with
// {"tables":[{"table","calling","humans","bots","free","round"}, ...]}.

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::lobby {

struct TableInfo {
  int number = 0;
  QString calling;  // "call", "bid", "grab", or a protocol this orsetta does not know
  int humans = 0;
  int bots = 0;
  int free = 0;     // seats a player may take now
  bool round = false;
};

class TableListClient : public QObject {
  Q_OBJECT

 public:
  explicit TableListClient(QObject* parent = nullptr);

  // One request at a time; a new one while another runs is ignored.
  void Request(const QString& apiHost, int apiPort);
  bool busy() const { return pending_ != nullptr; }

 signals:
  void listed(const QList<velmora::lobby::TableInfo>& tables);
  void failed(const QString& reason);

 private:
  void Finish(QNetworkReply* reply);

  QNetworkAccessManager* network_;
  QNetworkReply* pending_ = nullptr;
};

}  // namespace velmora::lobby
