// velmora-server: the game server process.
#include <asio.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "server/net/log_sink.h"
#include "server/options.h"
#include "server/server.h"

namespace {

// Every connection is a descriptor: take as many as the hard limit allows.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::server;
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
  raiseDescriptorLimit();
  try {
    std::filesystem::create_directories(settings.dataDir);
    asio::io_context io;
    BufferedLogSink log(io, STDERR_FILENO);
    Server server(io, settings, [&log](const std::string& line) { log.write(line); });
    server.start();
    std::cout << server.listeningLine() << std::endl;
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const std::error_code&, int) {
      log.write("stopping");
      server.stop();
      log.flush();
      io.stop();
    });
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
