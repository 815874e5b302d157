/*
 * Qt implementations of the core's ports. Socket signals and timer ticks become closures passed to
 * CoreDelivery::deliver, so the core is entered only through the front end and waits while it is
 * paused. The clock, random, end and file ports answer calls directly; file names are resolved
 * against the player folder by pathOf.
 */
#include "qt_ports.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QDateTime>
#include <QTime>
#include <cstdio>
#include <cstdlib>

#include "client/app/table_client.h"
#include "program_folders.h"

namespace velmora::client::qt {

// ---- socket -----------------------------------------------------------------

SocketPortQt::SocketPortQt(CoreDelivery& front) : front_(front) {
  QObject::connect(&socket_, &QTcpSocket::connected, [this] { front_.deliver([](TableClient& c) { c.onSocketConnected(); }); });
  QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
    const QByteArray bytes = socket_.readAll();
    // A readyRead with nothing left to read sends no empty event to the core.
    if (bytes.isEmpty()) return;
    // The bytes are captured by value because the event may be deferred during a pause and run
    // after this handler has returned.
    front_.deliver([bytes](TableClient& c) {
      c.onSocketData({reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    });
  });
  QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { front_.deliver([](TableClient& c) { c.onSocketClosed(); }); });
}

void SocketPortQt::connectTo(std::string_view host, std::uint16_t port) {
  if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.abort();
  socket_.connectToHost(QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size())), port);
}

SocketState SocketPortQt::state() const {
  switch (socket_.state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return SocketState::Connecting;
    case QAbstractSocket::ConnectedState: return SocketState::Connected;
    case QAbstractSocket::ClosingState: return SocketState::Closing;
    // Every other state, such as unconnected or bound, reads as Closed.
    default: return SocketState::Closed;
  }
}

void SocketPortQt::send(std::span<const std::uint8_t> bytes) {
  // Bytes sent while not connected are dropped.
  if (socket_.state() != QAbstractSocket::ConnectedState) return;
  socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  socket_.flush();
}

void SocketPortQt::close() {
  if (socket_.state() == QAbstractSocket::UnconnectedState) return;
  socket_.flush();
  socket_.disconnectFromHost();
}

// ---- timers -----------------------------------------------------------------

QTimer& TimerPortQt::timer(std::string_view name) {
  // A timer is made on first mention, so setInterval and setEnabled create one for an unknown
  // name, while isEnabled only looks.
  auto it = timers_.find(name);
  if (it != timers_.end()) return *it->second;
  auto timer = std::make_unique<QTimer>();
  timer->setTimerType(Qt::PreciseTimer);
  auto entry = timers_.emplace(std::string(name), std::move(timer)).first;
  // The map's key lives as long as the timer; ticks that fall due while the
  // core is paused run once afterwards.
  const std::string* key = &entry->first;
  QObject::connect(entry->second.get(), &QTimer::timeout, [this, key] {
    front_.deliver([key](TableClient& c) { c.onTimer(*key); }, *key);
  });
  return *entry->second;
}

void TimerPortQt::setInterval(std::string_view name, int milliseconds) {
  // Intervals below 1 ms, including 0 and negatives, become 1 ms.
  timer(name).setInterval(std::max(1, milliseconds));
}

void TimerPortQt::setEnabled(std::string_view name, bool enabled) {
  QTimer& t = timer(name);
  // start() on a running QTimer restarts it, so enabling a timer that already runs leaves it alone
  // and keeps its phase.
  if (enabled && !t.isActive()) t.start();
  if (!enabled) t.stop();
}

bool TimerPortQt::isEnabled(std::string_view name) const {
  auto it = timers_.find(name);
  return it != timers_.end() && it->second->isActive();
}

// ---- waits ------------------------------------------------------------------

bool EventLoopPortQt::waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  QElapsedTimer waited;
  waited.start();
  QTimer wake;  // guarantees the loop below looks at `done` and the bound often
  wake.start(10);
  // done is checked before the bound, so a condition already met returns true even with a zero
  // bound. Unlike pause(), input and socket events are processed meanwhile.
  while (!done()) {
    if (waited.elapsed() >= bound.count()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void EventLoopPortQt::pause(std::chrono::milliseconds duration) { front_.pause(duration); }

// ---- clock, chance, end ------------------------------------------------------

TimeOfDay ClockPortQt::timeOfDay() const {
  const QTime now = QTime::currentTime();
  return {now.hour(), now.minute(), now.second()};
}

// Seeded from the clock's milliseconds cut to 32 bits, so two starts in the same millisecond share
// a sequence.
RandomPortQt::RandomPortQt() : generator_(static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch())) {}

std::uint32_t RandomPortQt::below(std::uint32_t bound) {
  // A bound of 0 returns 0 rather than building the range 0 to bound - 1, which would wrap to the
  // whole uint32 range.
  if (bound == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(generator_);
}

void EndPortQt::endClient(std::string_view reason) {
  std::fprintf(stderr, "velmora: end: %.*s\n", static_cast<int>(reason.size()), reason.data());
  // _Exit runs no destructors and flushes no streams, so both are flushed by hand first.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

// ---- program folder ---------------------------------------------------------

QString ProgramFolder() { return ThisProgramFolders().player; }

QString ShippedProgramFolder() { return ThisProgramFolders().shipped; }

QString FilesPortQt::pathOf(std::string_view name) const {
  QString path = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // Only a real slash makes a name absolute: "\info.qx" is in the program folder.
  const bool absolute = path.startsWith('/');
  path.replace('\\', '/');
  // A name that began with a backslash now begins with '/' yet stays relative. The next loop
  // strips every leading slash, so "\info.qx" becomes "info.qx" joined to folder_.
  if (absolute) return QDir::cleanPath(path);
  while (path.startsWith('/')) path.remove(0, 1);
  return QDir(folder_).filePath(path);
}

std::optional<std::string> FilesPortQt::read(std::string_view name) {
  QFile file(pathOf(name));
  // A missing or unreadable file gives nullopt; an empty file gives an empty string.
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Written to a temporary file beside the target and renamed over it, so a
// crash or a full disk midway leaves the old file whole.
bool FilesPortQt::write(std::string_view name, std::string_view content) {
  QSaveFile file(pathOf(name));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write discards the temporary file, so the target stays as it was.
  if (file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size())) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool FilesPortQt::append(std::string_view name, std::string_view content) {
  QFile file(pathOf(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  return file.write(content.data(), static_cast<qint64>(content.size())) == static_cast<qint64>(content.size());
}

bool FilesPortQt::exists(std::string_view name) { return QFileInfo::exists(pathOf(name)); }

bool FilesPortQt::remove(std::string_view name) { return QFile::remove(pathOf(name)); }

}  // namespace velmora::client::qt
