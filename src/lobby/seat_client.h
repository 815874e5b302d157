#pragma once
// Asks the server's lobby API for a seat: POST /api/seat
// {"account": NAME, "password": SECRET[, "table": N]}, answered with
// {"host","port","caption","code"}; or to watch a table: POST /api/watch
// {"account", "password", "table": N}, answered with the same and the
// watched "seat" (1, 2 or 4).

#include <QObject>
#include <QString>

#include "lobby/launch_line.h"

namespace velmora::lobby {

class ApiClient;
struct ApiAnswer;

// Where the player wants to go.
struct SeatWish {
  enum class Kind { AnyTable, AtTable, Watch };
  Kind kind = Kind::AnyTable;
  int table = -1;  // AtTable and Watch: the table's number in the server's list
  QString server;  // with several servers: the server the table is at

  static SeatWish Any() { return {}; }
  static SeatWish At(int table, const QString& server = {}) { return {Kind::AtTable, table, server}; }
  static SeatWish Watching(int table, const QString& server = {}) { return {Kind::Watch, table, server}; }
};

class SeatClient : public QObject {
  Q_OBJECT

 public:
  explicit SeatClient(ApiClient& api, QObject* parent = nullptr);

  // One request at a time; a new one while another runs is ignored.
  void Request(const QString& account, const QString& password, SeatWish wish = SeatWish::Any());
  bool busy() const { return busy_; }

 signals:
  void seated(const velmora::lobby::SeatTicket& seat);
  // `reason` in the player's words; `status` is the HTTP status, 0 when the
  // lobby API did not answer.
  void failed(const QString& reason, int status);

 private:
  void Finish(const ApiAnswer& answer, const QString& account, bool watching);

  ApiClient& api_;
  bool busy_ = false;
};

}  // namespace velmora::lobby
