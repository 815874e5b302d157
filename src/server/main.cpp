// velmora-server: the game server process.
#include <asio.hpp>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "server/net/log_sink.h"
#include "server/net/sd_notify.h"
#include "server/options.h"
#include "server/server.h"
#include "server/store/audit.h"

namespace {

using namespace velmora::server;

// Every connection is a descriptor: take as many as the hard limit allows.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// --log-file: the file takes the place of standard error, so the log and
// anything else written there land in it. Called again on SIGHUP, after the
// file was moved away by a log rotation.
bool openLogFile(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const bool moved = ::dup2(fd, STDERR_FILENO) >= 0;
  if (!moved) error = path + ": " + std::strerror(errno);
  ::close(fd);
  return moved;
}

// --check-config: the options were read; the addresses must be ones the
// server can listen on, the log file writable and the database open.
int checkConfig(const ServerSettings& settings) {
  try {
    for (const auto* host : {&settings.listenHost, &settings.lobbyHost}) {
      std::error_code ec;
      asio::ip::make_address(*host, ec);
      if (ec) throw std::runtime_error("not an IP address: " + *host);
    }
    if (auto problem = lobbyTransportProblem(settings)) throw std::runtime_error(*problem);
    if (!settings.logFile.empty()) {
      const int fd = ::open(settings.logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
      if (fd < 0) throw std::runtime_error(settings.logFile + ": " + std::strerror(errno));
      ::close(fd);
    }
    if (settings.database.empty() && !std::filesystem::is_directory(settings.dataDir))
      throw std::runtime_error("the data folder " + settings.dataDir + " does not exist");
    asio::io_context io;
    Server server(io, settings, [](const std::string&) {});  // opens the database; binds nothing
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: " << (settings.configFile.empty() ? "" : settings.configFile + ": ") << e.what()
              << std::endl;
    return 1;
  }
  std::cout << "velmora-server: configuration OK" << (settings.configFile.empty() ? "" : " (" + settings.configFile + ")")
            << std::endl;
  return 0;
}

int runAudit(const velmora::server::ServerSettings& settings) {
  using namespace velmora::server;
  try {
    StoreConfig config;
    config.database = settings.database;
    config.dataDir = settings.dataDir;
    config.startCoins = settings.startCoins;
    config.levelThresholds = settings.levelThresholds;
    auto store = openAccountStore(config);
    return auditStore(*store, std::cout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: audit: " << e.what() << std::endl;
    return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = parseOptions(args);
  if (std::holds_alternative<ShowHelp>(parsed)) {
    std::cout << helpText();
    return 0;
  }
  if (auto* error = std::get_if<OptionError>(&parsed)) {
    std::cerr << "velmora-server: " << error->message << "\n" << helpText();
    return 2;
  }
  ServerSettings settings = std::get<ServerSettings>(parsed);
  if (settings.auditOnly) return runAudit(settings);
  if (settings.checkConfigOnly) return checkConfig(settings);
  raiseDescriptorLimit();
  std::string logError;
  if (!settings.logFile.empty() && !openLogFile(settings.logFile, logError)) {
    std::cerr << "velmora-server: cannot open the log file " << logError << std::endl;
    return 1;
  }
  try {
    std::filesystem::create_directories(settings.dataDir);
    asio::io_context io;
    BufferedLogSink log(io, STDERR_FILENO);
    Server server(io, settings, [&log](const std::string& line) { log.write(line); });
    server.start();
    std::cout << server.listeningLine() << std::endl;
    notifyServiceManager("READY=1\nSTATUS=" + server.listeningLine().substr(16) + "\nMAINPID=" +
                         std::to_string(::getpid()));

    // SIGTERM drains: running rounds settle (up to --drain-seconds), then the
    // server closes. A second SIGTERM, or SIGINT, stops it at once; rounds
    // still running then are cut short and move no coins.
    auto finish = [&] {
      server.stopNow();
      log.write("stopped");
      log.flush();
      io.stop();
    };
    asio::signal_set stops(io, SIGINT, SIGTERM);
    std::function<void(const std::error_code&, int)> onStop = [&](const std::error_code& ec, int signal) {
      if (ec) return;
      if (signal == SIGTERM && !server.draining()) {
        notifyServiceManager("STOPPING=1");
        server.beginDrain(finish);
        stops.async_wait(onStop);
        return;
      }
      log.write(signal == SIGTERM ? "second SIGTERM: stopping now" : "SIGINT: stopping now");
      finish();
    };
    stops.async_wait(onStop);

    // SIGHUP: the log file was rotated; write to a fresh one at its name.
    asio::signal_set hangups(io, SIGHUP);
    std::function<void(const std::error_code&, int)> onHangup = [&](const std::error_code& ec, int) {
      if (ec) return;
      if (!settings.logFile.empty()) {
        log.flush();
        std::string error;
        if (openLogFile(settings.logFile, error)) log.write("log file reopened");
        else log.write("cannot reopen the log file " + error + "; writing on to the old one");
      }
      hangups.async_wait(onHangup);
    };
    hangups.async_wait(onHangup);
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
