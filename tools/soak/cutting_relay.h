// A loopback relay in front of the game server for one client: everything
// the client sends goes on to the server and back, until cut() ends every
// connection through it at once, as a pulled cable would. Connections made
// afterwards are relayed again.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <list>

namespace velmora::soak {

class CuttingRelay final : public QObject {
 public:
  explicit CuttingRelay(quint16 serverPort);
  ~CuttingRelay() override;
  quint16 port() const { return listener_.serverPort(); }
  bool listening() const { return listener_.isListening(); }
  // Ends every relayed connection; returns how many were open.
  int cut();

 private:
  struct Pair {
    QTcpSocket* client = nullptr;
    QTcpSocket* server = nullptr;
  };
  void accept();
  // A cut drops whatever is still in flight; a connection that one side
  // closed lets the other side have the bytes already on their way.
  void close(std::list<Pair>::iterator pair, bool graceful);
  void closeClient(QTcpSocket* client, bool graceful);

  quint16 serverPort_;
  QTcpServer listener_;
  std::list<Pair> pairs_;
};

}  // namespace velmora::soak
