#pragma once
// The top-level window "Orsetta". First a sign-in page: the server's
// address, the account and its password (sign in, or create the account).
// Then the lobby: the player (nickname, coins, level), the server's tables to
// sit at or watch, the player's rounds and the leaderboard. A developer view
// (--debug) adds the lobby link's socket, the numbered messages the table
// posted and buttons that post ours.

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "lobby/launch_line.h"
#include "lobby/seat_client.h"
#include "lobby/table_messages.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace velmora::lobby {

class ApiClient;
struct ApiAnswer;
class LeaderboardPage;
class LinkServer;
class RoundsPage;
class SavedPasswords;
class TableLauncher;
class TablePanel;

struct PlayerInfo {
  QString account;
  QString nickname;
  std::optional<qint64> coins;
  QString level;
  std::optional<qint64> rounds;
  std::optional<qint64> wins;
};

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
  // Where the last server and account are remembered; empty for nowhere.
  void SetPreferencesFile(const QString& path);
  // The certificate authorities for https, in place of the system's.
  bool SetCaFile(const QString& path, QString* why);
  // The lobby link, the table's messages and the message buttons.
  void SetDeveloperView(bool shown);
  ApiClient& api() { return *api_; }

  // The sign-in page's two buttons.
  void SignIn();
  void CreateAccount();
  // What the play button does: a seat at a table the filter lets through, or any.
  void Start();
  // --auto-start, for scripts: makes the account when the server does not
  // know it yet (an existing one is fine), then sits down at any table.
  void AutoStart();
  // What the table list's two buttons do.
  void SitAt(int table, const QString& server = {});
  void Watch(int table, const QString& server = {});
  // Asks the lobby API for its tables again.
  void RefreshTables();

  QString status() const;
  QStringList receivedMessages() const;
  bool startEnabled() const;
  bool signedIn() const;
  bool reconnectOffered() const;
  const PlayerInfo& player() const { return player_; }
  TablePanel& tablePanel() { return *tables_; }
  RoundsPage& roundsPage() { return *rounds_; }
  LeaderboardPage& leaderboardPage() { return *leaders_; }
  QTabWidget& tabs() { return *tabs_; }

 signals:
  void signedInChanged(bool signedIn);

 private:
  void ShowStatus(const QString& text);
  // Takes the address field into the API client; false (and says why) when
  // it is not one we may send a password to.
  bool UseAddress();
  QString AddressText() const;
  bool ValidAccount();
  void RequestSeat(SeatWish wish);
  // Start and the table list's choices are offered together, or not at all.
  void OfferStart(bool offered);
  void AskTableToLeave(SeatWish wish);
  void AnswerToLeaving(quint32 message);
  void OnSeated(const SeatTicket& seat);
  void OnSeatFailed(const QString& reason, int status);
  // The password in the field, else the one remembered for this server and account.
  QString PasswordFor(const std::string& api, const std::string& account) const;
  // The server took the password: keep it, or forget it, as the player chose.
  void KeepPassword(const std::string& api, const std::string& account, const QString& password);
  void RememberServer();
  // The lobby page, with the player and the pages filled in.
  void EnterLobby();
  void AskForPlayer();
  void OnPlayer(const ApiAnswer& answer);
  void ShowPlayer();
  void SignOut();
  void OnTableFinished(int exitCode, bool crashed);
  void OnPost(quint32 message, quint32 wParam, quint32 lParam);
  void OnSystemCommand(quint32 code);
  void OfferReconnect(bool offered);
  QPushButton* AddPostButton(const QString& text, quint32 message);

  LinkServer& link_;
  TableLauncher& launcher_;
  ApiClient* api_;
  SeatClient* seats_;
  QStackedWidget* pages_;
  // The sign-in page.
  QWidget* signInPage_;
  QLineEdit* address_;
  QLineEdit* account_;
  QLineEdit* password_;
  QCheckBox* remember_;
  QPushButton* signIn_;
  QPushButton* create_;
  // The lobby page.
  QWidget* lobbyPage_;
  QLabel* playerLine_;
  QPushButton* signOut_;
  QTabWidget* tabs_;
  QPushButton* start_;
  TablePanel* tables_;
  RoundsPage* rounds_;
  LeaderboardPage* leaders_;
  QWidget* reconnectBar_;
  QLabel* status_;
  // The developer view.
  QGroupBox* developer_;
  QLabel* socketLine_;
  QLabel* connections_;
  QListWidget* messages_;
  QList<QPushButton*> postButtons_;

  SavedPasswords* saved_ = nullptr;
  QString preferencesFile_;
  // The server and account of the request in flight, for remembering.
  std::string pendingApi_;
  std::string pendingAccount_;
  QString pendingPassword_;
  bool signingIn_ = false;
  bool signedIn_ = false;
  PlayerInfo player_;
  QTimer* leaveWait_;
  std::optional<SeatWish> leavingFor_;
  TableMessages meanings_;  // of the running table client's messages
  bool tableLeft_ = false;  // the running table client has left its table
};

}  // namespace velmora::lobby
