// A throwaway PostgreSQL cluster for the tests: initdb in a fresh folder,
// started with pg_ctl, reachable only over a Unix socket in that folder.
// When the tests run as root, the cluster runs as `nobody` (PostgreSQL
// refuses root). Stopped and removed on destruction.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::testing {

class ThrowawayPostgres {
 public:
  // Why no cluster can be started here (the programs are not installed), or
  // nothing.
  static std::optional<std::string> unavailable();

  // Throws std::runtime_error when the cluster does not come up.
  ThrowawayPostgres();
  ~ThrowawayPostgres();
  ThrowawayPostgres(const ThrowawayPostgres&) = delete;
  ThrowawayPostgres& operator=(const ThrowawayPostgres&) = delete;

  // A fresh, empty database of the cluster, and its address for --database.
  std::string newDatabase();
  std::string url(const std::string& database) const;
  // The postmaster's process id.
  pid_t serverPid() const;
  // Sends `sig` to the postmaster and every process it started (the backend
  // serving a connection is one of them): SIGSTOP pauses the database.
  void signalAll(int sig) const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  int run(const std::string& command) const;

  std::filesystem::path folder_;
  std::string asUser_;  // "runuser -u nobody -- " when running as root
  int databases_ = 0;
};

}  // namespace velmora::testing
