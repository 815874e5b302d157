// velmora-server: the game server process.
#include <asio.hpp>

#include <filesystem>
#include <iostream>

#include "server/options.h"
#include "server/server.h"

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
  try {
    std::filesystem::create_directories(settings.dataDir);
    asio::io_context io;
    Server server(io, settings);
    server.start();
    std::cout << server.listeningLine() << std::endl;
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const std::error_code&, int) {
      logToStderr("stopping");
      server.stop();
      io.stop();
    });
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
