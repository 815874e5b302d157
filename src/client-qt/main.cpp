// velmora: the table client. Its arguments, joined by single spaces, are the
// launch command line the lobby built.
#include <QApplication>
#include <csignal>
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
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  velmora::client::qt::FrontEnd front(std::move(commandLine));
  return front.run();
}
