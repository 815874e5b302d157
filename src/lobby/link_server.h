#pragma once
// Serves the lobby link on a local socket: the table connects to it (afresh at
// any use, or once for good), sends us system commands and posts us numbered
// messages; we post our own numbered messages to every open connection.

#include <QObject>
#include <QString>
#include <map>
#include <vector>

#include "lobby/link_frame.h"

class QLocalServer;
class QLocalSocket;

namespace velmora::lobby {

class LinkServer : public QObject {
  Q_OBJECT

 public:
  explicit LinkServer(QObject* parent = nullptr);
  ~LinkServer() override;

  // Refuses a socket another lobby is still serving; takes over a stale one.
  bool Listen(const QString& path, QString* error);
  QString path() const { return path_; }
  int connectionCount() const { return static_cast<int>(connections_.size()); }

  // A numbered message with both parameters 0 to every connected table.
  void PostToTable(quint32 message);

 signals:
  // Emitted before the reply goes out, so the reply means "done".
  void systemCommand(quint32 code);
  void postReceived(quint32 message, quint32 wParam, quint32 lParam);
  void connectionsChanged(int count);

 private:
  void Accept();
  void ReadFrom(QLocalSocket* socket);
  void Handle(QLocalSocket* socket, const LinkFrame& frame);
  void Forget(QLocalSocket* socket);

  QLocalServer* server_;
  QString path_;
  std::map<QLocalSocket*, FrameReader> connections_;
  std::vector<LinkFrame> decoded_;
};

}  // namespace velmora::lobby
