// The table window as a user sees it: velmora runs under its own Xvfb
// server, launched with a fake lobby on the lobby link and logged in to a
// fake game server; the X screen is then grabbed and checked for the laid-out
// table. The screenshots stay in build/screenshots/ for people to look at.
//
// The grab itself runs in a child copy of this program (--grab FILE) that
// connects to the Xvfb display, so no X tool is needed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPixmap>
#include <QRect>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <set>
#include <vector>

namespace {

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
  ~Xvfb() {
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

// Accepts the login and answers it with an accepted login result.
class FakeServer {
 public:
  bool listen() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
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
  bool answered = false;
  QByteArray login;
  QByteArray adAddress1, adAddress2;

 private:
  QTcpServer server_;
  QByteArray received_;
};

struct ScreenCase {
  int width;
  int height;
  const char* screenOverride;  // VELMORA_SCREEN, or nullptr for the real screen
  const char* name;      // screenshot file name
  const char* testName;  // gtest parameter name
  QRect table;           // where the table surface should stand on the screen
  bool framed;           // drawn inside the skinned window frame
};

class TableWindowGui : public ::testing::TestWithParam<ScreenCase> {};

// Colour checks on the grabbed screen: the table is there, not a blank or
// black picture.
struct ScreenFacts {
  int distinctColours = 0;
  double feltShare = 0;      // greenish pixels in the middle of the table
  double woodShareBottom = 0;  // brownish pixels along the bottom bar
};

bool Greenish(QRgb c) { return qGreen(c) > qRed(c) + 25 && qGreen(c) > qBlue(c) + 10; }
bool Brownish(QRgb c) { return qRed(c) > qBlue(c) + 20 && qRed(c) >= qGreen(c) && qRed(c) > 40; }

ScreenFacts Inspect(const QImage& image, const QRect& table) {
  ScreenFacts facts;
  std::set<QRgb> colours;
  int felt = 0, feltTotal = 0, wood = 0, woodTotal = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y) & 0xF8F8F8);
  for (int y = table.height() * 3 / 10; y < table.height() * 6 / 10; y += 3)
    for (int x = table.width() / 5; x < table.width() * 4 / 5; x += 3, ++feltTotal)
      felt += Greenish(image.pixel(table.left() + x, table.top() + y));
  const int barY = table.top() + table.height() - 6;
  for (int x = 0; x < table.width(); x += 2, ++woodTotal) wood += Brownish(image.pixel(table.left() + x, barY));
  facts.distinctColours = static_cast<int>(colours.size());
  facts.feltShare = feltTotal ? double(felt) / feltTotal : 0;
  facts.woodShareBottom = woodTotal ? double(wood) / woodTotal : 0;
  return facts;
}

TEST_P(TableWindowGui, LoggedInTableFillsTheScreen) {
  const ScreenCase screen = GetParam();
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
  Xvfb x;
  ASSERT_TRUE(x.start(screen.width, screen.height)) << "Xvfb did not start";

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  FakeLobby lobby;
  ASSERT_TRUE(lobby.listen(folder.filePath("lobby")));
  FakeWebServer web;
  ASSERT_TRUE(web.listen());
  FakeServer server;
  ASSERT_TRUE(server.listen());
  server.adAddress1 = web.address("/ad1").toLatin1();
  server.adAddress2 = web.address("/ad2").toLatin1();

  QProcess velmora;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("VELMORA_LOBBY_SOCKET", folder.filePath("lobby"));
  env.insert("VELMORA_PROGRAM_DIR", folder.path());
  if (screen.screenOverride) env.insert("VELMORA_SCREEN", screen.screenOverride);
  else env.remove("VELMORA_SCREEN");
  velmora.setProcessEnvironment(env);
  const QString launch = QStringLiteral("alice$code123$127.0.0.1$%1$桌子 8$0$$0$$$").arg(server.port());
  velmora.start(VELMORA_BIN, {launch});
  ASSERT_TRUE(velmora.waitForStarted(5000));

  // Logged in: the server answered and the client told the lobby so.
  ASSERT_TRUE(WaitFor([&] {
    return velmora.state() != QProcess::Running ||
           (server.answered && std::count(lobby.posts.begin(), lobby.posts.end(), 771u) >= 2);
  }, 15000));
  ASSERT_EQ(velmora.state(), QProcess::Running)
      << velmora.readAllStandardError().toStdString();
  EXPECT_EQ(server.login.mid(16, 5), QByteArray("alice"));
  // Both advertisement pages fetched; then let the window paint.
  EXPECT_TRUE(WaitFor([&] { return web.requests >= 2; }, 5000));
  WaitFor([] { return false; }, 600);
  ASSERT_EQ(velmora.state(), QProcess::Running) << velmora.readAllStandardError().toStdString();

  QDir().mkpath(SCREENSHOT_DIR);
  const QString file = QStringLiteral(SCREENSHOT_DIR "/table-%1.png").arg(screen.name);
  QFile::remove(file);
  QProcess grab;
  grab.setProcessEnvironment(env);
  grab.start(QCoreApplication::applicationFilePath(), {"--grab", file});
  ASSERT_TRUE(grab.waitForFinished(10000));
  ASSERT_EQ(grab.exitCode(), 0) << grab.readAllStandardError().toStdString();

  velmora.terminate();
  if (!velmora.waitForFinished(3000)) velmora.kill();

  const QImage image(file);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), screen.width);
  EXPECT_EQ(image.height(), screen.height);
  const ScreenFacts facts = Inspect(image, screen.table);
  EXPECT_GT(facts.distinctColours, 300) << file.toStdString();
  EXPECT_GT(facts.feltShare, 0.6) << file.toStdString();
  EXPECT_GT(facts.woodShareBottom, 0.3) << file.toStdString();
  // Framed: the title strip above the table is the wooden frame, and the
  // screen outside the 1040 x 796 window stays black.
  // The picture advertisement stands on its place in the top bar (imgAd2 at
  // 360, 8 design pixels).
  const double scale = screen.table.width() / 1024.0;
  const QPoint adCentre(screen.table.left() + int(510 * scale), screen.table.top() + int(45 * scale));
  EXPECT_EQ(image.pixel(adCentre) & 0xFFFFFF, FakeWebServer::kAdColour & 0xFFFFFF) << file.toStdString();
  if (screen.framed) {
    EXPECT_TRUE(Brownish(image.pixel(screen.table.left() + 300, 10))) << file.toStdString();
    EXPECT_EQ(image.pixel(1100, 900) & 0xFFFFFF, 0u) << file.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TableWindowGui,
                         ::testing::Values(ScreenCase{1024, 768, nullptr, "1024x768", "Screen1024x768", {0, 0, 1024, 768}, false},
                                           ScreenCase{800, 600, nullptr, "800x600", "Screen800x600", {0, 0, 800, 600}, false},
                                           ScreenCase{1024, 768, "800x600", "override-800x600", "Override800x600",
                                                      {0, 0, 800, 600}, false},
                                           ScreenCase{1280, 1024, nullptr, "1280x1024-framed", "Screen1280x1024",
                                                      {8, 20, 1024, 768}, true}),
                         [](const auto& info) { return std::string(info.param.testName); });

int Grab(int argc, char** argv, const QString& file) {
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 2;
  const QPixmap shot = screen->grabWindow(0);
  return shot.save(file, "PNG") ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && QString(argv[1]) == "--grab") return Grab(argc, argv, QString::fromLocal8Bit(argv[2]));
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
