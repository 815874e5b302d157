// What the GUI tests run velmora against: their own Xvfb server (and, where
// a test needs one, a window manager), a fake lobby on the lobby link, a fake
// game server and a fake web server for the advertisement pages; and the X
// tools that look at the real windows from outside.
#pragma once

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::gui {


constexpr int kPacketSize = 272;

// Processes events until `done` holds or `ms` pass.
template <typename F>
bool WaitFor(F done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

class Xvfb {
 public:
  // Xvfb picks a free display itself and writes its number to stdout, so
  // tests running side by side never share a server.
  bool start(int width, int height) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start("Xvfb", {"-displayfd", "1", "-screen", "0", QStringLiteral("%1x%2x24").arg(width).arg(height),
                             "-nolisten", "tcp"});
    if (!process_->waitForStarted(3000)) return false;
    QByteArray out;
    const bool announced = WaitFor([&] {
      out.append(process_->readAllStandardOutput());
      return out.contains('\n') || process_->state() != QProcess::Running;
    }, 10000);
    bool ok = false;
    const int display = out.trimmed().toInt(&ok);
    if (!announced || !ok || process_->state() != QProcess::Running) return false;
    display_ = QStringLiteral(":%1").arg(display);
    return true;
  }
  ~Xvfb() { stop(); }
  void stop() {
    if (process_ && process_->state() == QProcess::Running) {
      process_->terminate();
      if (!process_->waitForFinished(2000)) process_->kill();
    }
  }
  const QString& display() const { return display_; }

 private:
  std::unique_ptr<QProcess> process_;
  QString display_;
};

// Answers the system commands and records the posts.
class FakeLobby {
 public:
  bool listen(const QString& path) {
    QLocalServer::removeServer(path);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QLocalSocket::readyRead, [this, s] { read(s); });
      }
    });
    return server_.listen(path);
  }
  std::vector<std::uint32_t> posts;

 private:
  static std::uint32_t U32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
  }
  void read(QLocalSocket* s) {
    QByteArray& buffer = buffers_[s];
    buffer.append(s->readAll());
    while (buffer.size() >= 16) {
      const QByteArray frame = buffer.left(16);
      buffer.remove(0, 16);
      const std::uint32_t kind = U32(frame, 0);
      if (kind == 1) posts.push_back(U32(frame, 4));
      if (kind == 2) {
        QByteArray reply = frame;
        reply[0] = 3;
        s->write(reply);
        s->flush();
      }
    }
  }
  QLocalServer server_;
  std::map<QLocalSocket*, QByteArray> buffers_;
};

// The advertisement pages: /ad1 a page with a script that must never run or
// show, /ad2 a picture in a colour the screenshot can find.
class FakeWebServer {
 public:
  static constexpr QRgb kAdColour = 0xFFFF8000;
  bool listen() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { answer(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    return server_.listen(QHostAddress::LocalHost, 0);
  }
  QString address(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
  int requests = 0;

 private:
  void answer(QTcpSocket* s) {
    QByteArray& request = requests_[s];
    request.append(s->readAll());
    if (!request.contains("\r\n\r\n")) return;
    ++requests;
    QByteArray body, type;
    if (request.startsWith("GET /ad2")) {
      QImage image(300, 75, QImage::Format_RGB32);
      image.fill(kAdColour);
      QBuffer buffer(&body);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      type = "image/png";
    } else {
      body = "<html><head><script>document.write('SCRIPT RAN')</script></head><body><b>Velmora</b> ad</body></html>";
      type = "text/html; charset=utf-8";
    }
    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body);
    s->disconnectFromHost();
  }
  QTcpServer server_;
  std::map<QTcpSocket*, QByteArray> requests_;
};

// Accepts the login, answers it with an accepted login result, keeps every
// packet the client writes and sends the packets a test gives it.
class FakeServer {
 public:
  bool listen() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
          peer_ = s;
          received_.append(s->readAll());
          if (!answered && received_.size() >= kPacketSize && received_[3] == 18) {
            login = received_.left(kPacketSize);
            QByteArray result(kPacketSize, '\0');
            result[3] = 18;  // login result
            result[9] = 3;   // missed-turn limit
            result[11] = 20;  // clock seconds
            result[15] = 1;  // accepted
            result.replace(16, adAddress1.size(), adAddress1);    // first advertisement page
            result.replace(166, adAddress2.size(), adAddress2);  // second
            s->write(result);
            s->flush();
            answered = true;
          }
        });
      }
    });
    // The launch line carries the port as a signed 16-bit number, below the
    // system's ephemeral range, so a free one is searched for from a random start.
    const quint16 start = static_cast<quint16>(20000 + QRandomGenerator::global()->bounded(12000));
    for (int i = 0; i < 500; ++i)
      if (server_.listen(QHostAddress::LocalHost, static_cast<quint16>(20000 + (start - 20000 + i) % 12760)))
        return true;
    return false;
  }
  quint16 port() const { return server_.serverPort(); }
  // A packet to the logged-in client.
  bool send(const QByteArray& packet) {
    if (peer_ == nullptr) return false;
    peer_->write(packet);
    return peer_->flush();
  }
  // The packets the client has written so far, the login first.
  int packetCount() const { return static_cast<int>(received_.size() / kPacketSize); }
  QByteArray packet(int i) const { return received_.mid(i * kPacketSize, kPacketSize); }
  bool answered = false;
  QByteArray login;
  QByteArray adAddress1, adAddress2;

 private:
  QTcpServer server_;
  QByteArray received_;
  QTcpSocket* peer_ = nullptr;
};

// The whole screen into `file`, taken by a child copy of the test program
// (--grab FILE) connected to the display `env` names.
inline bool GrabScreen(const QProcessEnvironment& env, const QString& file) {
  QFile::remove(file);
  QProcess grab;
  grab.setProcessEnvironment(env);
  grab.start(QCoreApplication::applicationFilePath(), {"--grab", file});
  return grab.waitForFinished(10000) && grab.exitStatus() == QProcess::NormalExit && grab.exitCode() == 0;
}


// A small window manager on the Xvfb display, so windows are placed,
// stacked, minimised and moved as on a desktop.
class WindowManager {
 public:
  bool start(const QString& display) {
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process_->setProcessEnvironment(env);
    process_->start("openbox", {"--sm-disable"});
    if (!process_->waitForStarted(3000)) return false;
    display_ = display;
    // Up once it has announced itself on the root window.
    // A loaded machine may take a while.
    return WaitFor([&] {
      if (process_->state() != QProcess::Running) return true;
      if (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) return true;
      QThread::msleep(100);  // asked a few times a second, not in a busy loop
      return false;
    }, 25000) && process_->state() == QProcess::Running;
  }
  // What the window manager said, for a failure's report.
  QByteArray output() const {
    return process_ ? process_->readAllStandardError() + process_->readAllStandardOutput() : QByteArray();
  }
  ~WindowManager() { stop(); }
  void stop() {
    if (process_ && process_->state() == QProcess::Running) {
      process_->terminate();
      if (!process_->waitForFinished(2000)) process_->kill();
    }
  }
  // Runs an X tool on this display and returns its standard output.
  QByteArray Run(const QStringList& command) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display_);
    tool.setProcessEnvironment(env);
    tool.start(command.first(), command.mid(1));
    if (!tool.waitForFinished(5000)) {
      tool.kill();
      return {};
    }
    return tool.readAllStandardOutput();
  }

 private:
  std::unique_ptr<QProcess> process_;
  QString display_;
};

// A top-level window as xwininfo reports it.
struct XWindow {
  QString id;
  QRect geometry;  // on the screen
  bool viewable = false;
};

// The managed windows whose name is exactly `name`, through xdotool.
inline std::vector<XWindow> WindowsNamed(const WindowManager& wm, const QString& name) {
  std::vector<XWindow> found;
  const QByteArray ids = wm.Run({"xdotool", "search", "--name", "^" + name + "$"});
  for (const QByteArray& line : ids.split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    XWindow w;
    w.id = QString::fromLatin1(line.trimmed());
    const QString info = QString::fromUtf8(wm.Run({"xwininfo", "-id", w.id}));
    auto number = [&](const char* label) {
      const int at = info.indexOf(label);
      return at < 0 ? 0 : info.mid(at + int(strlen(label))).section('\n', 0, 0).trimmed().toInt();
    };
    w.geometry = QRect(number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"),
                       number("Height:"));
    w.viewable = info.contains("Map State: IsViewable");
    found.push_back(w);
  }
  return found;
}

inline std::optional<XWindow> ViewableWindow(const WindowManager& wm, const QString& name) {
  for (const XWindow& w : WindowsNamed(wm, name))
    if (w.viewable) return w;
  return std::nullopt;
}

}  // namespace velmora::gui
