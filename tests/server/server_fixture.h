// A real velmora-server in the test process: its own event loop thread,
// loopback ports chosen by the system, a real SQLite file in a fresh folder.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/server.h"

namespace velmora::testing {

class RunningServer {
 public:
  // `settings` gets the loopback ports and the data folder filled in.
  RunningServer(server::ServerSettings settings, const std::filesystem::path& dataDir);
  ~RunningServer();

  std::uint16_t gamePort() const { return gamePort_; }
  std::uint16_t lobbyPort() const { return lobbyPort_; }
  // Moves the server's clock on (codes expire, chat gates open).
  void advanceClock(std::chrono::seconds by) { clockOffsetMs_ += by.count() * 1000; }
  void advanceClockMs(std::int64_t ms) { clockOffsetMs_ += ms; }
  // Runs `task` on the server's loop and waits for it.
  void onLoop(const std::function<void(server::Server&)>& task);
  std::vector<std::string> logLines();
  bool logContains(const std::string& text);
  // Runs `job` on the server's database worker and waits for its result
  // (from the test's thread: the loop goes on meanwhile).
  template <typename Result>
  Result inStore(std::function<Result(server::AccountStore&)> job) {
    return server_->store().call<Result>(std::move(job)).get();
  }

 private:
  asio::io_context io_;
  // The loop runs until the fixture ends, even once the server has stopped.
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::unique_ptr<server::Server> server_;
  std::thread thread_;
  std::uint16_t gamePort_ = 0;
  std::uint16_t lobbyPort_ = 0;
  std::atomic<std::int64_t> clockOffsetMs_{0};
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Settings for tests: loopback, port 0, no think delay, quick bot fill.
server::ServerSettings testSettings();

}  // namespace velmora::testing
