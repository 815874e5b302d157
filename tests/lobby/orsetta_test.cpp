// orsetta's window, lobby link, seat request and launch, driven through real
// sockets: a local socket for the link, a loopback HTTP lobby API, and a
// stand-in table client that records how it was started.

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>

#include <csignal>
#include <thread>

#include "lobby/link_frame.h"
#include "lobby/link_server.h"
#include "lobby/lobby_window.h"
#include "lobby/saved_passwords.h"
#include "lobby/table_launcher.h"

namespace velmora::lobby {
namespace {

constexpr int kWaitMs = 5000;

class FakeTable {
 public:
  explicit FakeTable(const QString& path) {
    socket_.connectToServer(path);
    ok_ = socket_.waitForConnected(kWaitMs);
  }
  bool ok() const { return ok_; }
  QLocalSocket& socket() { return socket_; }

  void Write(const LinkFrame& frame) {
    const auto bytes = EncodeFrame(frame);
    socket_.write(reinterpret_cast<const char*>(bytes.data()), 16);
    socket_.flush();
  }

  std::optional<LinkFrame> Read() {
    if (!QTest::qWaitFor([this] { return socket_.bytesAvailable() >= 16; }, kWaitMs)) {
      return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    socket_.read(reinterpret_cast<char*>(bytes.data()), 16);
    return DecodeFrame(bytes);
  }

 private:
  QLocalSocket socket_;
  bool ok_ = false;
};

class Orsetta : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QString error;
    ASSERT_TRUE(link_.Listen(socketPath(), &error)) << error.toStdString();
    window_.SetPassword(QStringLiteral("pass-word-1"));
    window_.show();
  }

  QString socketPath() const { return dir_.filePath(QStringLiteral("link")); }
  QString recordPath() const { return dir_.filePath(QStringLiteral("launched")); }

  // A table client that appends its argument count, arguments and lobby
  // socket to the record, and then either ends or stays like a real one.
  QString WriteFakeVelmora(bool stays = false) {
    const QString path = dir_.filePath(QStringLiteral("velmora"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$VELMORA_LOBBY_SOCKET\" >> '%1'\n%2")
                     .arg(recordPath(), stays ? QStringLiteral("exec sleep 30\n") : QString())
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  QTemporaryDir dir_;
  LinkServer link_;
  TableLauncher launcher_{dir_.filePath(QStringLiteral("velmora")), socketPath()};
  LobbyWindow window_{link_, launcher_};
};

TEST_F(Orsetta, HasTheCaptionTheTableLooksFor) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Orsetta"));
}

TEST_F(Orsetta, MinimisesAndRestoresOnSystemCommandsAndRepliesWhenDone) {
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());

  table.Write({FrameKind::Send, kSysCommand, kSysMinimise, 0});
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, kSysMinimise, 0}));
  EXPECT_TRUE(window_.isMinimized());

  table.Write({FrameKind::Send, kSysCommand, kSysRestore, 0});
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, kSysRestore, 0}));
  EXPECT_FALSE(window_.isMinimized());

  // A send we have no meaning for is still answered, and changes nothing.
  table.Write({FrameKind::Send, kSysCommand, 0xF030, 0});
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, 0xF030, 0}));
  EXPECT_FALSE(window_.isMinimized());
}

QPushButton* PostButton(LobbyWindow& window, const QString& number) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text().contains(QStringLiteral("(%1)").arg(number))) return button;
  }
  return nullptr;
}

TEST_F(Orsetta, ListsPostedMessagesAndPostsOursToEveryTableConnection) {
  QPushButton* roundQuery = PostButton(window_, QStringLiteral("1125"));
  ASSERT_NE(roundQuery, nullptr);
  EXPECT_FALSE(roundQuery->isEnabled());  // nobody to post to yet

  FakeTable first(socketPath());
  FakeTable second(socketPath());
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_TRUE(QTest::qWaitFor([this] { return link_.connectionCount() == 2; }, kWaitMs));

  first.Write({FrameKind::Post, kMsgLoggedIn, 0, 0});
  second.Write({FrameKind::Post, kMsgRoundDealt, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.receivedMessages().size() == 2; }, kWaitMs));
  EXPECT_TRUE(window_.receivedMessages()[0].contains(QStringLiteral("771  logged in")));
  EXPECT_TRUE(window_.receivedMessages()[1].contains(QStringLiteral("1127  round dealt")));

  ASSERT_TRUE(roundQuery->isEnabled());
  QTest::mouseClick(roundQuery, Qt::LeftButton);
  for (FakeTable* table : {&first, &second}) {
    EXPECT_EQ(table->Read(), (LinkFrame{FrameKind::Post, kMsgRoundQuery, 0, 0}));
  }
}

TEST_F(Orsetta, DropsAConnectionThatSpeaksSomethingElse) {
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  table.socket().write(QByteArray(16, '\x7f'));
  table.socket().flush();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return table.socket().state() == QLocalSocket::UnconnectedState; }, kWaitMs));
  EXPECT_TRUE(window_.receivedMessages().isEmpty());
}

TEST_F(Orsetta, RefusesASecondLobbyButTakesOverAStaleSocket) {
  LinkServer second;
  QString error;
  EXPECT_FALSE(second.Listen(socketPath(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("already")));

  const QString stalePath = dir_.filePath(QStringLiteral("stale"));
  QFile(stalePath).open(QIODevice::WriteOnly);  // a leftover file, nobody listening
  EXPECT_TRUE(second.Listen(stalePath, &error)) << error.toStdString();
}

// A loopback lobby API on an OS-chosen port that answers every seat request
// with a fixed status and body and remembers the last request body.
class FakeLobbyApi {
 public:
  FakeLobbyApi(int status, std::string body) : status_(status), body_(std::move(body)) {
    server_.Post("/api/seat", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        lastRequest_ = request.body;
      }
      response.status = status_;
      response.set_content(body_, "application/json");
    });
    server_.set_keep_alive_max_count(1);  // close after the answer: no lingering workers
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~FakeLobbyApi() {
    server_.stop();
    thread_.join();
  }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  std::string lastRequest() {
    std::lock_guard lock(mutex_);
    return lastRequest_;
  }

 private:
  httplib::Server server_;
  int status_;
  std::string body_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string lastRequest_;
};

TEST_F(Orsetta, StartAsksForASeatAndStartsTheTableWithTheTenFields) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"Table 1",)"
                        R"("code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("alice"));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });

  window_.Start();
  EXPECT_FALSE(window_.startEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();

  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1"})");
  QFile record(recordPath());
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(record.readAll()).split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("1"));
  EXPECT_EQ(lines[1], QStringLiteral("alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$Table 1$0$$0$$$"));
  EXPECT_EQ(lines[2], socketPath());
  EXPECT_TRUE(window_.startEnabled());  // the table ended: the player may start again
  EXPECT_FALSE(window_.status().contains(QStringLiteral("Zx81kq0PLmn4Rt7w")));
}

TEST_F(Orsetta, AfterTheTableLeftStartReplacesTheIdleClientWithAFreshSeat) {
  WriteFakeVelmora(/*stays=*/true);
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("carol"));
  auto launches = [this] {
    QFile record(recordPath());
    return record.open(QIODevice::ReadOnly) ? record.readAll().count('\n') / 3 : 0;
  };

  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launches() == 1; }, kWaitMs));
  const qint64 firstPid = launcher_.pid();
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  table.Write({FrameKind::Post, kMsgLoggedIn, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.receivedMessages().size() == 1; }, kWaitMs));
  EXPECT_FALSE(window_.startEnabled());  // seated and playing: one table at a time

  table.Write({FrameKind::Post, kMsgLeft, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.startEnabled(); }, kWaitMs));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launches() == 2; }, kWaitMs));
  EXPECT_TRUE(launcher_.running());
  EXPECT_NE(launcher_.pid(), firstPid);
  EXPECT_NE(::kill(static_cast<pid_t>(firstPid), 0), 0) << "the idle client was left running";
}

TEST_F(Orsetta, ASeatThatCannotBeUsedIsReportedAndNothingStarts) {
  WriteFakeVelmora();
  struct Case {
    int status;
    const char* body;
    const char* shown;
  };
  const Case cases[] = {
      {200, R"({"host":"127.0.0.1","port":70000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})",
       "game port 0 is outside"},
      {200, R"({"host":"127.0.0.1","caption":"T","code":"Zx81kq0PLmn4Rt7w"})", "not a seat"},
      {200, "not json", "not a seat"},
      {500, R"({"error":"database is locked"})", "HTTP 500"},
  };
  for (const Case& c : cases) {
    FakeLobbyApi api(c.status, c.body);
    window_.SetApiAddress(api.address());
    window_.SetAccount(QStringLiteral("bob"));
    window_.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs)) << c.body;
    EXPECT_TRUE(window_.status().contains(QString::fromLatin1(c.shown)))
        << c.body << " -> " << window_.status().toStdString();
    EXPECT_FALSE(window_.status().contains(QStringLiteral("Zx81kq0PLmn4Rt7w")));
  }
  EXPECT_FALSE(QFile::exists(recordPath()));
}

TEST_F(Orsetta, AsksForThePasswordAndRemembersItOnlyWhenTold) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("dora"));
  window_.SetPassword(QString());
  window_.Start();
  EXPECT_TRUE(window_.startEnabled());
  EXPECT_TRUE(window_.status().contains(QStringLiteral("password"))) << window_.status().toStdString();
  EXPECT_TRUE(api.lastRequest().empty()) << "nothing is asked without a password";

  SavedPasswords saved(dir_.filePath(QStringLiteral("config/orsetta/passwords")).toStdString());
  window_.SetSavedPasswords(&saved);
  auto seatOnce = [&] {
    window_.Start();
    return QTest::qWaitFor([&] { return !api.lastRequest().empty() && window_.startEnabled(); }, kWaitMs);
  };
  window_.SetPassword(QStringLiteral("typed once"));
  ASSERT_TRUE(seatOnce());
  EXPECT_FALSE(saved.Find(api.address().toStdString(), "dora")) << "not remembered unless asked";

  window_.SetRememberPassword(true);
  ASSERT_TRUE(seatOnce());
  EXPECT_EQ(saved.Find(api.address().toStdString(), "dora"), "typed once");
  struct stat info {};
  ASSERT_EQ(::stat(saved.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the user may read the saved passwords";

  // Next time the remembered password is used without typing it.
  window_.SetPassword(QString());
  ASSERT_TRUE(seatOnce());
  EXPECT_EQ(api.lastRequest(), R"({"account":"dora","password":"typed once"})");
}

TEST_F(Orsetta, AWrongPasswordShowsTheServersReason) {
  FakeLobbyApi api(403, R"({"error":"wrong password"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("erin"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs));
  EXPECT_TRUE(window_.status().contains(QStringLiteral("HTTP 403): wrong password"))) << window_.status().toStdString();
}

TEST_F(Orsetta, RefusesAnAccountNameBeforeAskingTheServer) {
  window_.SetAccount(QStringLiteral("a$b"));
  window_.Start();
  EXPECT_TRUE(window_.startEnabled());
  EXPECT_TRUE(window_.status().contains(QStringLiteral("account name")));
}

}  // namespace
}  // namespace velmora::lobby

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
