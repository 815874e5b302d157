#pragma once
// The top-level window "Orsetta": server address, account name and a start
// button that asks the server for a seat and starts the table client; the
// server's tables, to sit at or watch a chosen one; below, the numbered
// messages the table posted us, and buttons that post ours.

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "lobby/launch_line.h"
#include "lobby/seat_client.h"
#include "lobby/table_messages.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace velmora::lobby {

class LinkServer;
class SavedPasswords;
class TableLauncher;
class TablePanel;

class LobbyWindow : public QWidget {
  Q_OBJECT

 public:
  LobbyWindow(LinkServer& link, TableLauncher& launcher, QWidget* parent = nullptr);

  void SetApiAddress(const QString& address);
  void SetAccount(const QString& account);
  void SetPassword(const QString& password);
  // Where "remember the password" keeps it; without one nothing is kept.
  void SetSavedPasswords(SavedPasswords* saved);
  void SetRememberPassword(bool remember);

  // What the start button does: a seat at any table.
  void Start();
  // What the table list's two buttons do.
  void SitAt(int table);
  void Watch(int table);
  // Asks the lobby API for its tables again.
  void RefreshTables();

  QString status() const;
  QStringList receivedMessages() const;
  bool startEnabled() const;
  TablePanel& tablePanel() { return *tables_; }

 private:
  void ShowStatus(const QString& text);
  void RequestSeat(SeatWish wish);
  // Start and the table list's choices are offered together, or not at all.
  void OfferStart(bool offered);
  // A running table client that has not left is asked to leave before the
  // wish is taken to the server.
  void AskTableToLeave(SeatWish wish);
  void AnswerToLeaving(quint32 message);
  void OnSeated(const SeatTicket& seat);
  void OnSeatFailed(const QString& reason, int status);
  // The password in the field, else the one remembered for this server and account.
  QString PasswordFor(const std::string& api, const std::string& account) const;
  void OnTableFinished(int exitCode, bool crashed);
  void OnPost(quint32 message, quint32 wParam, quint32 lParam);
  void OnSystemCommand(quint32 code);
  QPushButton* AddPostButton(const QString& text, quint32 message);

  LinkServer& link_;
  TableLauncher& launcher_;
  SeatClient* seats_;
  QLineEdit* api_;
  QLineEdit* account_;
  QLineEdit* password_;
  QCheckBox* remember_;
  SavedPasswords* saved_ = nullptr;
  // The server and account of the request in flight, for remembering.
  std::string pendingApi_;
  std::string pendingAccount_;
  QString pendingPassword_;
  QPushButton* start_;
  QLabel* status_;
  QLabel* connections_;
  TablePanel* tables_;
  QTimer* leaveWait_;
  std::optional<SeatWish> leavingFor_;
  QListWidget* messages_;
  TableMessages meanings_;  // of the running table client's messages
  QList<QPushButton*> postButtons_;
  bool tableLeft_ = false;  // the running table client has left its table
};

}  // namespace velmora::lobby
