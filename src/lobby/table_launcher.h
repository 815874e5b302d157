#pragma once
// Starts the table client with its launch line and keeps it as our child: it
// inherits our output channels and learns the lobby link's socket from its
// environment, and it is stopped when the lobby goes away.

#include <QObject>
#include <QString>

class QProcess;

namespace velmora::lobby {

class TableLauncher : public QObject {
  Q_OBJECT

 public:
  TableLauncher(QString program, QString lobbySocket, QObject* parent = nullptr);
  ~TableLauncher() override;

  bool running() const;
  qint64 pid() const;
  QString program() const { return program_; }
  // The line is passed as one argument; the client joins its arguments anyway.
  void Start(const QString& launchLine);
  void Stop();

 signals:
  void started();
  void failedToStart(const QString& reason);
  void finished(int exitCode, bool crashed);

 private:
  QString program_;
  QString lobbySocket_;
  QProcess* process_;
};

}  // namespace velmora::lobby
