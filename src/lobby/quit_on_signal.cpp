/*
 * Turns SIGINT and SIGTERM into a quit of the Qt event loop. The handler only writes the signal's
 * byte into one end of a socket pair, and a notifier on the other end reads it inside the loop and
 * calls QCoreApplication::quit.
 */
#include "lobby/quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::lobby {
namespace {

int g_signalPipe[2] = {-1, -1};

// Only an async-signal-safe write here; the event loop does the rest.
void OnSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] auto written = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

void QuitOnTerminationSignals(QObject* parent) {
  // If the pair cannot be made, no handlers are installed and the signals keep their default
  // action.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier] {
    char byte = 0;
    [[maybe_unused]] auto read = ::read(g_signalPipe[0], &byte, 1);
    notifier->setEnabled(false);
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace velmora::lobby
