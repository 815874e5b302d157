// Chat through the real server: three table clients (the client core, each on
// its own fake platform for timers and windows) are bridged to real loopback
// connections of a velmora-server process. One says a line to the table and
// whispers to another; the third must see the public line only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "fakes/fake_platform.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using client::Key;
using client::KeyPress;

// velmora-server on loopback with system-chosen ports; its output goes to a
// log file, whose first line names both addresses.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& work) {
    fs::remove_all(work);
    fs::create_directories(work / "data");
    const std::string log = (work / "server.log").string();
    pid_ = fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      const std::string data = (work / "data").string();
      execl(VELMORA_SERVER_BIN, VELMORA_SERVER_BIN, "--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:0", "--data",
            data.c_str(), "--bot-fill-ms", "600000", static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::regex ports(R"(listening on [^ ,]+:(\d+), lobby api on ([^ ,:]+):(\d+))", std::regex::icase);
    for (int i = 0; i < 100 && gamePort == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::ifstream in(log);
      std::string line;
      std::smatch m;
      while (std::getline(in, line))
        if (std::regex_search(line, m, ports)) {
          gamePort = std::stoi(m[1]);
          apiHost = m[2];
          apiPort = std::stoi(m[3]);
        }
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int gamePort = 0;
  std::string apiHost;
  int apiPort = 0;

 private:
  pid_t pid_ = -1;
};

// One table client whose socket bytes travel over a real connection.
class BridgedClient {
 public:
  explicit BridgedClient(std::string account) : account(std::move(account)) { client = fake.makeClient(); }
  ~BridgedClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  // One step of 50 ms: the client's pump and timers, then the bytes both ways.
  void step(int gamePort) {
    fake.advance(50);
    if (fd_ < 0 && fake.socket.connectCalls > 0) connect(gamePort);
    if (fd_ < 0) return;
    while (sent_ < fake.socket.written.size()) {
      const ssize_t n = ::send(fd_, fake.socket.written.data() + sent_, fake.socket.written.size() - sent_, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += static_cast<std::size_t>(n);
    }
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
      fake.socket.deliver(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
  }

  const std::vector<std::string>& history() { return client->scene().control("Talk", "Text1").lines; }
  bool heard(const std::string& text) {
    for (const std::string& line : history())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  void say(const std::string& text) {
    client->onTextChanged({"MainForm", "Chat", 0}, client->scene().main("Chat").caption + text);
    KeyPress enter;
    enter.key = Key::Enter;
    client->onKey({"MainForm", "Chat", 0}, enter);
  }
  int viewOf(const std::string& nickname) {
    for (int v = 1; v < 3; ++v)
      if (client->seating().info[v].nickname == nickname) return v;
    return -1;
  }

  std::string account;
  fakes::FakePlatform fake;
  std::unique_ptr<client::TableClient> client;

 private:
  void connect(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  int fd_ = -1;
  std::size_t sent_ = 0;
};

class ChatRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(VELMORA_SERVER_BIN)) GTEST_SKIP() << "velmora-server is not built";
    server = std::make_unique<ServerProcess>(fs::path(WORK_DIR));
    ASSERT_NE(server->gamePort, 0) << "velmora-server did not start";
    for (const char* account : {"chatann", "chatben", "chatcai"}) {
      clients.push_back(std::make_unique<BridgedClient>(account));
      httplib::Client api(server->apiHost, server->apiPort);
      const nlohmann::json request = {{"account", account}, {"password", "pw-" + std::string(account)}};
      auto created = api.Post("/api/account", request.dump(), "application/json");
      ASSERT_TRUE(created && created->status == 201) << "no account " << account;
      auto answer = api.Post("/api/seat", request.dump(), "application/json");
      ASSERT_TRUE(answer && answer->status == 200) << "no seat for " << account;
      const auto seat = nlohmann::json::parse(answer->body);
      const std::string line = std::string(account) + "$" + seat.at("code").get<std::string>() + "$127.0.0.1$" +
                               std::to_string(server->gamePort) + "$Chat$0$$0$$$";
      clients.back()->client->load(line);
    }
  }

  // Steps every client until `done` holds or `seconds` have passed.
  bool runUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
      for (auto& c : clients) c->step(server->gamePort);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
  }

  std::unique_ptr<ServerProcess> server;
  std::vector<std::unique_ptr<BridgedClient>> clients;
};

TEST_F(ChatRelay, APrivateLineReachesOnlyItsAddresseeAndThePublicOneEveryone) {
  BridgedClient& ann = *clients[0];
  BridgedClient& ben = *clients[1];
  BridgedClient& cai = *clients[2];
  ASSERT_TRUE(runUntil(
      [&] {
        for (auto& c : clients)
          if (!c->client->connection().loginConfirmed || c->viewOf("chatben") + c->viewOf("chatcai") + c->viewOf("chatann") < 1)
            return false;
        return ann.viewOf("chatben") > 0 && ann.viewOf("chatcai") > 0 && cai.viewOf("chatann") > 0;
      },
      15))
      << "the three clients did not log in and see each other";

  ann.say("大家好");
  ASSERT_TRUE(runUntil([&] { return ann.heard("你说道： 大家好") && ben.heard("chatann说道： 大家好") && cai.heard("chatann说道： 大家好"); }, 5));

  runUntil([] { return false; }, 1.0);  // past both rate gates
  ann.client->onLeftClick({"MainForm", "Tou", ann.viewOf("chatben")});
  EXPECT_EQ(ann.client->scene().main("Chat").caption, "你对chatben说 ：");
  ann.say("悄悄话");
  ASSERT_TRUE(runUntil([&] { return ann.heard("你对chatben说道： 悄悄话") && ben.heard("chatann对你说道： 悄悄话"); }, 5));
  runUntil([] { return false; }, 1.0);
  EXPECT_FALSE(cai.heard("悄悄话"));
  EXPECT_TRUE(cai.heard("chatann说道： 大家好"));
  for (auto& c : clients) EXPECT_FALSE(c->client->ended()) << c->account << ": " << c->client->endReason();
}

}  // namespace
}  // namespace velmora::testing
