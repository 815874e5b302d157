/*
 * Starts a throwaway PostgreSQL cluster for tests in a new folder under /tmp: the constructor runs
 * initdb and pg_ctl there, as user nobody when the process is root, and the server listens only on
 * a Unix socket in that folder. newDatabase creates databases t1, t2, and so on, and returns a
 * connection URL built by url for each. unavailable gives the reason a cluster cannot be started,
 * to check before constructing one. The destructor wakes any stopped server processes with
 * SIGCONT, stops the cluster in immediate mode, and deletes the folder.
 */
#include "postgres_fixture.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velmora::testing {
namespace {

// Debian keeps each major version's programs in /usr/lib/postgresql/N/bin
// (initdb and pg_ctl are not on the PATH): the newest one installed.
std::filesystem::path findBin() {
  // Only all-digit folder names are read as versions, so stoi sees digits alone; with 14 and 16
  // both having initdb, 16 wins. A missing /usr/lib/postgresql sets `ec` and the loop runs zero
  // times.
  std::filesystem::path best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int version = std::stoi(name);
    if (version > bestVersion && std::filesystem::exists(entry.path() / "bin" / "initdb")) {
      bestVersion = version;
      best = entry.path() / "bin";
    }
  }
  // The fallback path does not exist, so unavailable reports the programs as missing.
  return best.empty() ? std::filesystem::path("/usr/lib/postgresql/N/bin") : best;
}

// Computed once, when the program starts, and shared by every cluster.
const std::filesystem::path kBin = findBin();

}  // namespace

std::optional<std::string> ThrowawayPostgres::unavailable() {
  for (const char* program : {"initdb", "pg_ctl", "postgres"})
    if (access((kBin / program).c_str(), X_OK) != 0)
      return "PostgreSQL is not installed (" + (kBin / program).string() + " is missing; scripts/install-deps.sh installs it)";
  // As root the cluster must be started through runuser, so its absence is reported here rather
  // than as a failed start.
  if (geteuid() == 0 && access("/usr/sbin/runuser", X_OK) != 0 && access("/sbin/runuser", X_OK) != 0)
    return "running as root without runuser to start PostgreSQL as another user";
  return std::nullopt;
}

// Each call overwrites command.log with this command's output; the return value is std::system's
// status, and 0 means success.
int ThrowawayPostgres::run(const std::string& command) const {
  // From the cluster's own folder: as another user, the caller's working
  // folder may not be readable, and older initdb fails on that.
  return std::system(("cd " + folder_.string() + " && " + asUser_ + command + " >" + (folder_ / "command.log").string() +
                      " 2>&1")
                         .c_str());
}

ThrowawayPostgres::ThrowawayPostgres() {
  // mkdtemp fills in the X's in place and creates the folder with only the owner allowed in.
  char pattern[] = "/tmp/velmora-pg-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  if (geteuid() == 0) {
    // PostgreSQL refuses to run as root.
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) throw std::runtime_error("no user 'nobody' to run PostgreSQL as");
    asUser_ = "runuser -u nobody -- ";
    // The folder is handed to nobody so initdb, run as that user, can write the data directory
    // inside it.
    if (chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
      throw std::runtime_error("cannot hand the folder to nobody");
  }
  const std::string data = (folder_ / "data").string();
  // Trust authentication for user velmora, so connections need no password; --no-sync skips
  // flushing the new files to disk.
  if (run((kBin / "initdb").string() + " -D " + data + " -U velmora --auth=trust --no-sync -E UTF8 --locale=C") != 0)
    throw std::runtime_error("initdb failed; see " + (folder_ / "command.log").string());
  // No TCP at all; the socket lives in our folder; no fsync (a test cluster).
  const std::string options = "-c listen_addresses='' -c unix_socket_directories=" + folder_.string() +
                              " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
  // -w -t 30 makes pg_ctl wait up to 30 seconds for the server to accept connections before
  // returning.
  if (run((kBin / "pg_ctl").string() + " -D " + data + " -l " + (folder_ / "server.log").string() + " -w -t 30 -o \"" +
          options + "\" start") != 0)
    throw std::runtime_error("pg_ctl start failed; see " + (folder_ / "server.log").string());
}

ThrowawayPostgres::~ThrowawayPostgres() {
  // A stopped (SIGSTOP) server would not stop: wake it first.
  signalAll(SIGCONT);
  // Immediate mode stops without waiting for clients; its result and remove_all's errors are
  // ignored so the destructor never throws.
  run((kBin / "pg_ctl").string() + " -D " + (folder_ / "data").string() + " -m immediate -w stop");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ThrowawayPostgres::url(const std::string& database) const {
  return "postgresql:///" + database + "?host=" + folder_.string() + "&user=velmora";
}

std::string ThrowawayPostgres::newDatabase() {
  // The counter is raised before the attempt, so a failed creation still uses up its name and
  // later names stay unique.
  const std::string name = "t" + std::to_string(++databases_);
  // Connects to the standard "postgres" database to issue CREATE DATABASE; the connection is
  // finished on both paths before any error is thrown.
  PGconn* conn = PQconnectdb(url("postgres").c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(conn);
  if (!error.empty()) throw std::runtime_error("cannot create a database: " + error);
  return url(name);
}

pid_t ThrowawayPostgres::serverPid() const {
  // The first value in postmaster.pid is the server's process ID; a missing or unreadable file
  // leaves 0.
  std::ifstream in(folder_ / "data" / "postmaster.pid");
  pid_t pid = 0;
  in >> pid;
  return pid;
}

// Signals the postmaster and every process whose parent it is; with no readable PID nothing is
// signalled.
void ThrowawayPostgres::signalAll(int sig) const {
  const pid_t postmaster = serverPid();
  if (postmaster <= 0) return;
  kill(postmaster, sig);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Entries of /proc that are not processes have no stat file, so getline fails and they are
    // skipped before the name is converted.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the name may hold spaces, so read after ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == postmaster) kill(static_cast<pid_t>(std::stol(entry.path().filename().string())), sig);
  }
}

}  // namespace velmora::testing
