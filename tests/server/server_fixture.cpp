/*
 * Runs a whole server inside the test process. The server is pinned to loopback, ports are chosen
 * by the system, and it uses the given data folder; it is started, then its io_context runs on a
 * thread of its own. Tests reach it through onLoop, which posts a task to that thread and blocks
 * until the task has run. The log and the clock offset are shared with the test thread through a
 * mutex and an atomic.
 */
#include "server_fixture.h"

#include <future>
#include <random>

namespace velmora::testing {

RunningServer::RunningServer(server::ServerSettings settings, const std::filesystem::path& dataDir) {
  settings.listenHost = "127.0.0.1";
  settings.listenPort = 0;
  settings.lobbyHost = "127.0.0.1";
  settings.lobbyPort = 0;
  settings.dataDir = dataDir.string();
  server_ = std::make_unique<server::Server>(
      io_, settings,
      [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
      },
      [this] { return server::SteadyClock::now() + std::chrono::milliseconds(clockOffsetMs_.load()); });
  server_->start();
  gamePort_ = server_->gamePort();
  lobbyPort_ = server_->lobbyPort();
  thread_ = std::thread([this] { io_.run(); });
}

// Stops the server on its own loop first, then ends the loop and joins its thread. The server is
// destroyed only once nothing runs on it.
RunningServer::~RunningServer() {
  onLoop([](server::Server& s) { s.stop(); });
  io_.stop();
  thread_.join();
  server_.reset();
}

// Must not be called from the loop thread, because the wait would block the only thread that can
// run the task.
void RunningServer::onLoop(const std::function<void(server::Server&)>& task) {
  std::promise<void> done;
  asio::post(io_, [&] {
    task(*server_);
    done.set_value();
  });
  done.get_future().wait();
}

std::vector<std::string> RunningServer::logLines() {
  std::lock_guard lock(logMutex_);
  return log_;
}

bool RunningServer::logContains(const std::string& text) {
  std::lock_guard lock(logMutex_);
  for (const auto& line : log_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TempDir::TempDir() {
  std::random_device random;
  // Two random numbers keep the folder names of concurrent tests apart.
  path_ = std::filesystem::temp_directory_path() / ("velmora-server-test-" + std::to_string(random()) + "-" +
                                                    std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

server::ServerSettings testSettings() {
  server::ServerSettings s;
  // A fixed seed and zero delays make rounds repeatable and quick.
  s.seed = 12345;
  s.table.botFillMs = 0;
  s.table.botThinkMs = 0;
  s.table.redealMs = 0;
  s.cheapPasswordHashing = true;
  // Tests make many accounts from one address; the limits have their own test.
  s.newAccountsPerAddressPerHour = 1'000'000;
  s.newAccountsPerMinute = 1'000'000;
  return s;
}

}  // namespace velmora::testing
