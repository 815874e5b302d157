/*
 * Speaks the lobby's frame protocol over a local socket. Each use reconnects if the link dropped,
 * then writes one frame; a system command then blocks until its reply arrives or the wait runs
 * out. Incoming bytes gather in partial_ until whole frames can be cut off: drainFrames notes
 * replies and queues posts. deliverPosts hands queued posts to onPost_ only while no reply wait is
 * under way.
 */
#include "lobby_link.h"

#include <QElapsedTimer>
#include <QTimer>
#include <unistd.h>


namespace velmora::client::qt {
namespace {

constexpr int kFrameSize = 16;
constexpr int kConnectWaitMs = 1000;
constexpr int kReplyWaitMs = 5000;

// Little-endian: the low 8 bits go first, e.g. 0x00000102 is written as the bytes 02 01 00 00.
void PutU32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(const char* at) {
  std::uint32_t v = 0;
  // Each byte goes through unsigned char before widening, so a byte of 0x80 or above is not
  // sign-extended into the upper bits.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return v;
}

}  // namespace

QString LobbySocketPath() {
  const QByteArray configured = qgetenv("VELMORA_LOBBY_SOCKET");
  if (!configured.isEmpty()) return QString::fromLocal8Bit(configured);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) return QString::fromLocal8Bit(runtime) + "/Orsetta";
  return QStringLiteral("/tmp/Orsetta-%1").arg(::getuid());
}

LobbyLink::LobbyLink(std::function<void(std::uint32_t)> onPost) : onPost_(std::move(onPost)) {
  QObject::connect(&socket_, &QLocalSocket::readyRead, [this] {
    drainFrames();
    // Posts that arrive while a system command waits for its reply are
    // handled once that wait is over, never in the middle of it.
    if (!awaitingReply_) deliverPosts();
  });
}

bool LobbyLink::connectIfNeeded() {
  if (socket_.state() == QLocalSocket::ConnectedState) return true;
  // Resetting the socket and dropping leftover bytes makes the new connection start on a frame
  // boundary, not in the middle of a frame from the old one.
  socket_.abort();
  partial_.clear();
  socket_.connectToServer(LobbySocketPath());
  // Blocks up to kConnectWaitMs; false means there is no lobby for this use.
  return socket_.waitForConnected(kConnectWaitMs);
}

bool LobbyLink::lobbyExists() { return connectIfNeeded(); }

void LobbyLink::writeFrame(std::uint32_t kind, std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) {
  char frame[kFrameSize];
  PutU32(frame, kind);
  PutU32(frame + 4, message);
  PutU32(frame + 8, wParam);
  PutU32(frame + 12, lParam);
  socket_.write(frame, kFrameSize);
  socket_.flush();
}

void LobbyLink::post(std::uint32_t number) {
  if (!connectIfNeeded()) return;
  writeFrame(kPost, number, 0, 0);
}

bool LobbyLink::sendSystemCommand(LobbyCommand command) {
  if (!connectIfNeeded()) return false;
  awaitingReply_ = true;
  replyArrived_ = false;
  writeFrame(kSend, lobby_message::kSysCommand, static_cast<std::uint32_t>(command), 0);
  QElapsedTimer waited;
  waited.start();
  // Each wait is only the rest of kReplyWaitMs, e.g. after 1200 ms the next wait is at most 3800
  // ms. Posts read meanwhile stay queued because awaitingReply_ is set.
  while (!replyArrived_ && socket_.state() == QLocalSocket::ConnectedState) {
    const qint64 left = kReplyWaitMs - waited.elapsed();
    if (left <= 0) break;
    if (socket_.waitForReadyRead(static_cast<int>(left))) drainFrames();
  }
  awaitingReply_ = false;
  // Posts that arrived during the wait are handed on from the event loop, after this call has
  // returned.
  if (!posts_.empty()) QTimer::singleShot(0, [this] { deliverPosts(); });
  // A lobby that is still there but slow to answer is busy, not gone: the
  // wait ends and the table goes on. Only a closed link means no lobby.
  if (!replyArrived_ && socket_.state() == QLocalSocket::ConnectedState)
    qWarning("velmora: the lobby did not answer a window command within %d ms; going on", kReplyWaitMs);
  return replyArrived_ || socket_.state() == QLocalSocket::ConnectedState;
}

void LobbyLink::drainFrames() {
  partial_.append(socket_.readAll());
  while (partial_.size() >= kFrameSize) {
    const char* f = partial_.constData();
    const std::uint32_t kind = GetU32(f), message = GetU32(f + 4);
    // Frames of any other kind, and replies to other messages, are dropped. remove keeps a
    // trailing partial frame, e.g. 20 bytes read leave 4 for the next read.
    if (kind == kReply && message == lobby_message::kSysCommand) replyArrived_ = true;
    else if (kind == kPost) posts_.push_back(message);
    partial_.remove(0, kFrameSize);
  }
}

void LobbyLink::deliverPosts() {
  while (!posts_.empty()) {
    const std::uint32_t message = posts_.front();
    posts_.pop_front();
    onPost_(message);
  }
}

}  // namespace velmora::client::qt
