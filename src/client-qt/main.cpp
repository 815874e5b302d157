// velmora: the table client. Its arguments, joined by single spaces, are the
// launch command line the lobby built.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "front_end.h"

namespace {

// Being stopped from outside is an end too, and says so.
extern "C" void EndOnSignal(int) {
  static const char kLine[] = "velmora: end: stopped by a signal\n";
  ssize_t ignored = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)ignored;
  ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, EndOnSignal);
  QApplication app(argc, argv);
  app.setApplicationName("velmora");
  // A replay: `velmora --replay FILE [--seat N] [--speed N] [--quit-at-end]`.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (arguments.contains("--replay")) {
    auto options = velmora::client::qt::ParseReplayOptions(arguments);
    if (auto* problem = std::get_if<std::string>(&options)) {
      std::fprintf(stderr, "velmora: %s\nvelmora: end: bad replay options\n", problem->c_str());
      return 2;
    }
    velmora::client::qt::FrontEnd front(std::get<velmora::client::qt::ReplayOptions>(std::move(options)));
    return front.run();
  }
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  velmora::client::qt::FrontEnd front(std::move(commandLine));
  return front.run();
}
