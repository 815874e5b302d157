#pragma once
// The top-level window "Orsetta": server address, account name and a start
// button that asks the server for a seat and starts the table client; below,
// the numbered messages the table posted us, and buttons that post ours.

#include <QList>
#include <QString>
#include <QWidget>

#include "lobby/launch_line.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora::lobby {

class LinkServer;
class SeatClient;
class TableLauncher;

class LobbyWindow : public QWidget {
  Q_OBJECT

 public:
  LobbyWindow(LinkServer& link, TableLauncher& launcher, QWidget* parent = nullptr);

  void SetApiAddress(const QString& address);
  void SetAccount(const QString& account);

  // What the start button does.
  void Start();

  QString status() const;
  QStringList receivedMessages() const;
  bool startEnabled() const;

 private:
  void ShowStatus(const QString& text);
  void OnSeated(const SeatTicket& seat);
  void OnSeatFailed(const QString& reason);
  void OnTableFinished(int exitCode, bool crashed);
  void OnPost(quint32 message, quint32 wParam, quint32 lParam);
  void OnSystemCommand(quint32 code);
  QPushButton* AddPostButton(const QString& text, quint32 message);

  LinkServer& link_;
  TableLauncher& launcher_;
  SeatClient* seats_;
  QLineEdit* api_;
  QLineEdit* account_;
  QPushButton* start_;
  QLabel* status_;
  QLabel* connections_;
  QListWidget* messages_;
  QList<QPushButton*> postButtons_;
  bool tableLeft_ = false;  // the running table client has left its table  // usable only while a table is connected
};

}  // namespace velmora::lobby
