/*
 * Relays one client's traffic to the game server over loopback and can drop it at will. The
 * constructor listens on a free local port, and each accepted client gets a new socket to the
 * server port. Each client and server socket are kept as one entry in pairs_, and readyRead on
 * either end copies its bytes to the other. A disconnect or error on either end closes that pair
 * gently, passing on unread bytes, while cut() aborts every pair at once. Sockets are parented to
 * the relay and released through deleteLater.
 */
#include "cutting_relay.h"

#include <QHostAddress>

namespace velmora::soak {

CuttingRelay::CuttingRelay(quint16 serverPort) : serverPort_(serverPort) {
  QObject::connect(&listener_, &QTcpServer::newConnection, this, [this] { accept(); });
  // Port 0 lets the system choose the port, which port() then reports; if listening fails,
  // listening() stays false.
  listener_.listen(QHostAddress::LocalHost, 0);
}

CuttingRelay::~CuttingRelay() { cut(); }

void CuttingRelay::accept() {
  // Loops until no connection is pending, since one newConnection signal can stand for several.
  while (QTcpSocket* client = listener_.nextPendingConnection()) {
    auto* server = new QTcpSocket(this);
    client->setParent(this);
    for (QTcpSocket* s : {client, server}) s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // What the client writes before the server side is up waits in the
    // socket's buffer and goes out once it connects.
    server->connectToHost(QHostAddress::LocalHost, serverPort_);
    pairs_.push_back(Pair{client, server});
    QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] { server->write(client->readAll()); });
    QObject::connect(server, &QTcpSocket::readyRead, client, [client, server] { client->write(server->readAll()); });
    for (QTcpSocket* s : {client, server}) {
      // Only the client is captured; once the pair is erased, closeClient finds nothing, so the
      // second end's signal is harmless.
      QObject::connect(s, &QTcpSocket::disconnected, this, [this, client] { closeClient(client, true); });
      QObject::connect(s, &QTcpSocket::errorOccurred, this,
                       [this, client](QAbstractSocket::SocketError) { closeClient(client, true); });
    }
  }
}

void CuttingRelay::closeClient(QTcpSocket* client, bool graceful) {
  for (auto it = pairs_.begin(); it != pairs_.end(); ++it)
    if (it->client == client) return close(it, graceful);
}

void CuttingRelay::close(std::list<Pair>::iterator pair, bool graceful) {
  // Copied first because erase invalidates the iterator.
  const Pair ends = *pair;
  pairs_.erase(pair);
  for (QTcpSocket* s : {ends.client, ends.server}) {
    QTcpSocket* other = s == ends.client ? ends.server : ends.client;
    if (graceful && other->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() > 0)
      other->write(s->readAll());
    // Drops every signal connection of this socket, so the closing below cannot re-enter close for
    // this pair.
    s->disconnect();
  }
  for (QTcpSocket* s : {ends.client, ends.server}) {
    if (graceful && s->state() == QAbstractSocket::ConnectedState) {
      // Closes once its buffer has gone out.
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      s->disconnectFromHost();
    } else {
      // abort discards unsent bytes at once; deleteLater is used because close may run inside one
      // of this socket's own signals.
      s->abort();
      s->deleteLater();
    }
  }
}

int CuttingRelay::cut() {
  const int open = static_cast<int>(pairs_.size());
  while (!pairs_.empty()) close(pairs_.begin(), false);
  return open;
}

}  // namespace velmora::soak
