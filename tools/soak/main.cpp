// velmora-soak-clients --game PORT --api PORT [--clients N] [--seconds S]
//                      [--cut-ms MS] [--autoplay-pause-ms MS] [--server-pid PID]
//                      [--server-log FILE] [--seed N] [--accounts PREFIX]
//
// Runs N real table client cores with auto-play in this one process, each
// seated through the lobby API (accounts PREFIX0.., password
// "password-of-PREFIXi") and connected through its own loopback relay. At
// random moments, MS apart on average, one connection of a client in a round
// is cut, and the client's own reconnection brings it back. After S seconds
// it reports what the clients saw (rounds, packets lost or doubled by their
// ServerTags, reconnection answers), the rounds the server settled (from its
// log) and the server's memory and CPU (from /proc). Exit status 1 when a
// packet was lost or doubled or no round was settled.
#include <sys/resource.h>

#include <QCoreApplication>
#include <charconv>
#include <cstdio>
#include <string>

#include "soak_run.h"

namespace {

bool parse(int argc, char** argv, velmora::soak::SoakOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string key = argv[i];
    if (i + 1 >= argc) {
      error = key + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (key == "--server-log") {
      o.serverLog = value;
      continue;
    }
    if (key == "--accounts") {
      o.accountPrefix = value;
      if (value.empty() || value.size() > 10) error = "--accounts takes 1..10 characters";
      continue;
    }
    long n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    auto within = [&](long low, long high) {
      if (ec == std::errc{} && end == value.data() + value.size() && n >= low && n <= high) return true;
      error = key + " takes a whole number " + std::to_string(low) + ".." + std::to_string(high);
      return false;
    };
    if (key == "--game" && within(1, 65535)) o.gamePort = static_cast<quint16>(n);
    else if (key == "--api" && within(1, 65535)) o.apiPort = static_cast<quint16>(n);
    else if (key == "--clients" && within(1, 3000)) o.clients = static_cast<int>(n);
    else if (key == "--seconds" && within(1, 24 * 3600)) o.seconds = static_cast<int>(n);
    else if (key == "--cut-ms" && within(0, 3'600'000)) o.cutMs = static_cast<int>(n);
    else if (key == "--autoplay-pause-ms" && within(0, 60'000)) o.autoPlayPauseMs = static_cast<int>(n);
    else if (key == "--server-pid" && within(1, 1L << 30)) o.serverPid = static_cast<int>(n);
    else if (key == "--seed" && within(0, 0xFFFFFFFFL)) o.seed = static_cast<std::uint32_t>(n);
    else if (error.empty()) error = "unknown option " + key;
    if (!error.empty()) return false;
  }
  if (o.gamePort == 0 || o.apiPort == 0) error = "--game and --api are needed";
  return error.empty();
}

// Each client holds its own connection and both ends of its relay's.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  velmora::soak::SoakOptions options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, "velmora-soak-clients: %s\n", error.c_str());
    return 2;
  }
  raiseDescriptorLimit();
  QCoreApplication app(argc, argv);
  velmora::soak::SoakRun run(options);
  run.start();
  return QCoreApplication::exec();
}
