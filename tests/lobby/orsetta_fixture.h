#pragma once
// What orsetta's tests share: a stand-in table on the lobby link, a loopback
// lobby API (plain or https) with answers set per path, and a window with its
// link, launcher and a stand-in table client that records how it was started.

#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lobby/link_frame.h"
#include "lobby/link_server.h"
#include "lobby/lobby_window.h"
#include "lobby/table_launcher.h"

namespace velmora::lobby {

inline constexpr int kWaitMs = 5000;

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

// A loopback lobby API on an OS-chosen port. Seat and watch requests get the
// status and body given at construction, GET /api/tables the table list when
// one is given; Answer() sets any other path's answer (404 until set). It
// remembers the last seat or watch request and every request's path and body.
class FakeLobbyApi {
 public:
  struct Tls {
    std::string certificate;  // PEM files
    std::string key;
  };
  struct Request {
    std::string path;  // with the query
    std::string body;
  };

  FakeLobbyApi(int status, std::string body, std::string tables = {}, const Tls* tls = nullptr) {
    server_ = tls ? std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                  : std::make_unique<httplib::Server>();
    Answer("/api/seat", status, body);
    Answer("/api/watch", status, body);
    if (!tables.empty()) Answer("/api/tables", 200, std::move(tables));
    for (const char* path : {"/api/seat", "/api/watch", "/api/account", "/api/me", "/api/rounds", "/api/round"})
      server_->Post(path, [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
      });
    for (const char* path : {"/api/tables", "/api/leaderboard"})
      server_->Get(path, [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
      });
    server_->set_keep_alive_max_count(1);  // close after the answer: no lingering workers
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
  }
  ~FakeLobbyApi() {
    server_->stop();
    thread_.join();
  }

  void Answer(const std::string& path, int status, std::string body, std::string retryAfter = {}) {
    std::lock_guard lock(mutex_);
    answers_[path] = {status, std::move(body), std::move(retryAfter)};
  }

  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  int port() const { return port_; }
  std::string lastRequest() {
    std::lock_guard lock(mutex_);
    return lastRequest_;
  }
  std::string lastPath() {
    std::lock_guard lock(mutex_);
    return lastPath_;
  }
  std::vector<Request> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The requests to one path (without the query).
  std::vector<Request> requestsTo(const std::string& path) {
    std::vector<Request> found;
    for (const Request& r : requests())
      if (r.path.substr(0, r.path.find('?')) == path) found.push_back(r);
    return found;
  }
  int tableRequests() const { return tableRequests_; }

 private:
  struct Reply {
    int status = 404;
    std::string body;
    std::string retryAfter;
  };

  void Serve(const httplib::Request& request, httplib::Response& response) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      std::string full = request.path;
      if (!request.params.empty()) {
        char sep = '?';
        for (const auto& [name, value] : request.params) {
          full += sep + name + "=" + value;
          sep = '&';
        }
      }
      requests_.push_back({full, request.body});
      if (request.path == "/api/seat" || request.path == "/api/watch") {
        lastRequest_ = request.body;
        lastPath_ = request.path;
      }
      if (auto it = answers_.find(request.path); it != answers_.end()) reply = it->second;
    }
    if (request.path == "/api/tables") ++tableRequests_;
    response.status = reply.status;
    if (!reply.retryAfter.empty()) response.set_header("Retry-After", reply.retryAfter);
    response.set_content(reply.body.empty() && reply.status == 404 ? R"({"error":"not found"})" : reply.body,
                         "application/json");
  }

  std::unique_ptr<httplib::Server> server_;
  std::atomic<int> tableRequests_{0};
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Reply> answers_;
  std::vector<Request> requests_;
  std::string lastRequest_;
  std::string lastPath_;
};

inline QStringList Recorded(const QString& path) {
  QFile record(path);
  if (!record.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(record.readAll()).split('\n');
}

inline constexpr const char* kSeatAnswer =
    R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})";

class Orsetta : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QString error;
    ASSERT_TRUE(link_.Listen(socketPath(), &error)) << error.toStdString();
    window_.SetPassword(QStringLiteral("pass-word-1"));
    window_.SetDeveloperView(true);
    window_.show();
  }

  QString socketPath() const { return dir_.filePath(QStringLiteral("link")); }
  QString recordPath() const { return dir_.filePath(QStringLiteral("launched")); }

  // A table client that appends its argument count, arguments and lobby
  // socket to the record, and then either ends or stays like a real one.
  // Each start of the fake velmora appends this many lines to recordPath():
  // the argument count, the first argument, the lobby socket, then the next three arguments.
  static constexpr int kLinesPerLaunch = 6;

  QString WriteFakeVelmora(bool stays = false) {
    const QString path = dir_.filePath(QStringLiteral("velmora"));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$VELMORA_LOBBY_SOCKET\" \"$2\" \"$3\" \"$4\" >> '%1'\n%2")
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

}  // namespace velmora::lobby
