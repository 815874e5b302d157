/*
 * Runs the table program as a child process, with the launch line as its only argument and the
 * lobby socket in VELMORA_LOBBY_SOCKET. It reports QProcess's start, start failure and exit
 * through its own signals. Stop, which the destructor also runs, asks the child to end and then
 * forces it.
 */
#include "lobby/table_launcher.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace velmora::lobby {
namespace {

constexpr int kStopGraceMs = 2000;

}  // namespace

TableLauncher::TableLauncher(QString program, QString lobbySocket, QObject* parent)
    : QObject(parent),
      program_(std::move(program)),
      lobbySocket_(std::move(lobbySocket)),
      process_(new QProcess(this)) {
  process_->setProcessChannelMode(QProcess::ForwardedChannels);
  process_->setInputChannelMode(QProcess::ForwardedInputChannel);
#ifdef __linux__
  // A lobby killed outright must not leave a table without its lobby behind.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
  connect(process_, &QProcess::started, this, &TableLauncher::started);
  // Only FailedToStart is reported here; a crash arrives through finished with crashed set.
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      emit failedToStart(QStringLiteral("cannot start %1: %2").arg(program_, process_->errorString()));
    }
  });
  connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
    emit finished(exitCode, status == QProcess::CrashExit);
  });
}

TableLauncher::~TableLauncher() { Stop(); }

bool TableLauncher::running() const { return process_->state() != QProcess::NotRunning; }

qint64 TableLauncher::pid() const { return process_->processId(); }

void TableLauncher::Start(const QString& launchLine) {
  // A second Start while the child runs is ignored, so there is one child at a time.
  if (running()) return;
  // The lobby's own environment is copied so the child keeps every other variable.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VELMORA_LOBBY_SOCKET"), lobbySocket_);
  process_->setProcessEnvironment(environment);
  process_->start(program_, {launchLine});
}

void TableLauncher::Stop() {
  if (!running()) return;
  process_->terminate();
  // terminate sends SIGTERM on Unix. After two seconds without exit comes a kill, and a second
  // wait; the caller can block for up to four seconds.
  if (!process_->waitForFinished(kStopGraceMs)) {
    process_->kill();
    process_->waitForFinished(kStopGraceMs);
  }
}

}  // namespace velmora::lobby
