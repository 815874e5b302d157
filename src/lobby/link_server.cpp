/*
 * Serves the lobby link on a local socket. Listen claims the path, and Accept registers each table
 * connection with its own FrameReader. ReadFrom decodes the incoming bytes, and Handle turns the
 * frames into signals and replies. PostToTable writes a Post frame to every connected table.
 * Connections are keyed by socket in connections_, and Forget removes one when it disconnects.
 */
#include "lobby/link_server.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace velmora::lobby {
namespace {

void WriteFrame(QLocalSocket* socket, const LinkFrame& frame) {
  const auto bytes = EncodeFrame(frame);
  socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // Flushed at once, so the frame goes out without waiting for the event loop.
  socket->flush();
}

bool SomeoneListensAt(const QString& path) {
  QLocalSocket probe;
  probe.connectToServer(path);
  // Waits up to 300 ms: a live listener accepts, while a socket file with no listener behind it
  // does not.
  const bool connected = probe.waitForConnected(300);
  probe.abort();
  return connected;
}

}  // namespace

LinkServer::LinkServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Limits access to the socket to the current user.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &LinkServer::Accept);
}

LinkServer::~LinkServer() {
  server_->close();
}

bool LinkServer::Listen(const QString& path, QString* error) {
  // Checked before removeServer, so the socket of a lobby that is still running is not removed.
  if (SomeoneListensAt(path)) {
    if (error) *error = QStringLiteral("another Orsetta is already serving %1").arg(path);
    return false;
  }
  QLocalServer::removeServer(path);  // a socket file left by a lobby that died
  if (!server_->listen(path)) {
    if (error) *error = QStringLiteral("cannot listen at %1: %2").arg(path, server_->errorString());
    return false;
  }
  path_ = path;
  return true;
}

void LinkServer::PostToTable(quint32 message) {
  for (auto& [socket, reader] : connections_) {
    WriteFrame(socket, LinkFrame{FrameKind::Post, message, 0, 0});
  }
}

void LinkServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // If an entry for the same socket pointer already exists, emplace leaves it in place.
    connections_.emplace(socket, FrameReader{});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Forget(socket); });
    emit connectionsChanged(connectionCount());
  }
}

void LinkServer::ReadFrom(QLocalSocket* socket) {
  auto found = connections_.find(socket);
  if (found == connections_.end()) return;
  const QByteArray bytes = socket->readAll();
  found->second.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())),
                     decoded_);
  // Read before any frame is handled, so the flag does not depend on the entry still existing
  // afterwards.
  const bool bad = found->second.bad();
  // Handling may run a nested event loop (window restore), so work on a copy.
  const std::vector<LinkFrame> frames = decoded_;
  for (const LinkFrame& frame : frames) Handle(socket, frame);
  // Frames decoded before the bad one are handled first; only then is the connection aborted.
  if (bad) {
    qWarning("orsetta: link: dropping a connection that sent a frame of unknown kind");
    socket->abort();
  }
}

void LinkServer::Handle(QLocalSocket* socket, const LinkFrame& frame) {
  switch (frame.kind) {
    case FrameKind::Post:
      emit postReceived(frame.message, frame.wParam, frame.lParam);
      break;
    case FrameKind::Send:
      if (frame.message == kSysCommand &&
          (frame.wParam == kSysRestore || frame.wParam == kSysMinimise)) {
        // Only the restore and minimise codes of the system command are emitted; every other send
        // gets just the reply.
        emit systemCommand(frame.wParam);
      }
      // Every send is answered, known or not, so a waiting table never hangs.
      if (connections_.count(socket)) {
        // The reply is written only while the socket is still registered, since handling may have
        // forgotten it. It echoes message and wParam, with lParam 0.
        WriteFrame(socket, LinkFrame{FrameKind::Reply, frame.message, frame.wParam, 0});
      }
      break;
    case FrameKind::Reply:
      break;  // we never send, so no reply is awaited
  }
}

void LinkServer::Forget(QLocalSocket* socket) {
  // A second disconnect for a socket already forgotten does nothing.
  if (connections_.erase(socket) == 0) return;
  socket->deleteLater();
  emit connectionsChanged(connectionCount());
}

}  // namespace velmora::lobby
