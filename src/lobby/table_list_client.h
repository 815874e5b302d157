#pragma once
// Asks the server's lobby API for its tables: GET /api/tables, answered with
// {"tables":[{"table","calling","humans","bots","free","round"[,"bot_level"]}, ...]}.

#include <QList>
#include <QObject>
#include <QString>

namespace velmora::lobby {

class ApiClient;
struct ApiAnswer;

struct TableInfo {
  int number = 0;
  QString calling;  // "call", "bid", "grab", or a protocol this orsetta does not know
  int humans = 0;
  int bots = 0;
  int free = 0;     // seats a player may take now
  bool round = false;
  QString botLevel;  // "easy", "normal", "hard", another level, or empty when the server does not say
  QString server;    // with several servers: the one the table is at; empty from a single server
};

class TableListClient : public QObject {
  Q_OBJECT

 public:
  explicit TableListClient(ApiClient& api, QObject* parent = nullptr);

  // One request at a time; a new one while another runs is ignored.
  void Request();
  bool busy() const { return busy_; }

 signals:
  void listed(const QList<velmora::lobby::TableInfo>& tables);
  void failed(const QString& reason);

 private:
  void Finish(const ApiAnswer& answer);

  ApiClient& api_;
  bool busy_ = false;
};

}  // namespace velmora::lobby
