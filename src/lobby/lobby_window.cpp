/*
 * Drives the lobby window from sign-in to a running table and back. SignIn and CreateAccount store
 * the account and password in the pending fields, and the /api/me answer in OnPlayer fills the
 * player and opens the lobby page. Play, Sit and Watch go through RequestSeat to the seat client,
 * whose seated signal builds a launch line and starts the table client. The table's posts over the
 * link server arrive in OnPost, which tracks whether the client left its table or lost its
 * connection. A new seat while a table runs first waits, through leavingFor_ and the leaveWait_
 * timer, for that table to leave or end.
 */
#include "lobby/lobby_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "lobby/api_client.h"
#include "lobby/leaderboard_page.h"
#include "lobby/link_frame.h"
#include "lobby/link_server.h"
#include "lobby/refusals.h"
#include "lobby/rounds_page.h"
#include "lobby/saved_passwords.h"
#include "lobby/seat_client.h"
#include "lobby/table_launcher.h"
#include "lobby/table_panel.h"

namespace velmora::lobby {
namespace {

// One line per event on standard error, so scripts and tests can follow the
// lobby without a screen. Neither the login code nor a password appears here.
void Log(const QString& text) {
  // Each line carries a fixed "orsetta: " prefix, and the flush sends it out at once rather than
  // at exit.
  std::fprintf(stderr, "orsetta: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

// How long the table may take to answer "please leave"; its longest blocking
// pause is 2 s.
constexpr int kLeaveAnswerMs = 4000;
// Caps both the nickname and a textual level read from /api/me.
constexpr qsizetype kMaxNicknameChars = 32;

// Accepts only a JSON number that is a whole value within ±1e15. For example, 42.0 gives 42, while
// 42.5, the string "42" and 2e15 give nullopt. The range test comes first, so the cast to qint64
// only ever sees a value that fits.
std::optional<qint64> Figure(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number < -1e15 || number > 1e15 || number != static_cast<double>(static_cast<qint64>(number)))
    return std::nullopt;
  return static_cast<qint64>(number);
}

}  // namespace

LobbyWindow::LobbyWindow(LinkServer& link, TableLauncher& launcher, QWidget* parent)
    : QWidget(parent),
      link_(link),
      launcher_(launcher),
      api_(new ApiClient(this)),
      seats_(new SeatClient(*api_, this)),
      pages_(new QStackedWidget(this)),
      signInPage_(new QWidget(this)),
      address_(new QLineEdit(this)),
      account_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      remember_(new QCheckBox(tr("Remember the password on this computer"), this)),
      signIn_(new QPushButton(tr("Sign in"), this)),
      create_(new QPushButton(tr("Create the account"), this)),
      lobbyPage_(new QWidget(this)),
      playerLine_(new QLabel(this)),
      signOut_(new QPushButton(tr("Sign out"), this)),
      tabs_(new QTabWidget(this)),
      start_(new QPushButton(tr("Play"), this)),
      tables_(new TablePanel(*api_, this)),
      rounds_(new RoundsPage(*api_, launcher.program(), this)),
      leaders_(new LeaderboardPage(*api_, this)),
      reconnectBar_(new QWidget(this)),
      status_(new QLabel(this)),
      developer_(new QGroupBox(tr("Developer view"), this)),
      socketLine_(new QLabel(this)),
      connections_(new QLabel(this)),
      messages_(new QListWidget(this)),
      leaveWait_(new QTimer(this)) {
  // The window is built once here with every page in place; later calls only switch pages, show or
  // hide parts, and enable or disable controls.
  setWindowTitle(QStringLiteral("Orsetta"));

  // The sign-in page.
  address_->setObjectName(QStringLiteral("address"));
  account_->setObjectName(QStringLiteral("account"));
  password_->setObjectName(QStringLiteral("password"));
  address_->setPlaceholderText(QStringLiteral("https://lobby.example.org:8443"));
  account_->setMaxLength(static_cast<int>(kMaxAccountLength));
  account_->setPlaceholderText(tr("1 to 16 letters or digits"));
  password_->setEchoMode(QLineEdit::Password);
  // Only the upper bound in the placeholder is enforced by the field itself; the lower bound is
  // not checked in this file.
  password_->setMaxLength(128);
  password_->setPlaceholderText(tr("8 to 128 characters"));
  // With setDefault and the returnPressed connections below, Enter in any sign-in field signs in;
  // it never creates an account.
  signIn_->setDefault(true);
  auto* title = new QLabel(tr("<h2>Velmora</h2><p>Sign in to a server to play.</p>"), this);
  auto* form = new QFormLayout;
  form->addRow(tr("Server"), address_);
  form->addRow(tr("Account"), account_);
  form->addRow(tr("Password"), password_);
  form->addRow(QString(), remember_);
  auto* signInButtons = new QHBoxLayout;
  signInButtons->addStretch(1);
  signInButtons->addWidget(create_);
  signInButtons->addWidget(signIn_);
  auto* signInLayout = new QVBoxLayout(signInPage_);
  signInLayout->addWidget(title);
  signInLayout->addLayout(form);
  signInLayout->addLayout(signInButtons);
  signInLayout->addStretch(1);

  // The lobby page.
  playerLine_->setObjectName(QStringLiteral("player"));
  playerLine_->setTextFormat(Qt::RichText);
  start_->setObjectName(QStringLiteral("play"));
  auto* top = new QHBoxLayout;
  top->addWidget(playerLine_, 1);
  top->addWidget(signOut_);
  auto* tablesTab = new QWidget(this);
  auto* tablesLayout = new QVBoxLayout(tablesTab);
  auto* playRow = new QHBoxLayout;
  playRow->addWidget(new QLabel(tr("Play sits you at the first table that matches your choice, or at any table."), this), 1);
  playRow->addWidget(start_);
  tablesLayout->addLayout(playRow);
  tablesLayout->addWidget(tables_, 1);
  tabs_->addTab(tablesTab, tr("Tables"));
  tabs_->addTab(rounds_, tr("My rounds"));
  tabs_->addTab(leaders_, tr("Leaderboard"));
  auto* reconnectText = new QLabel(
      tr("Your table lost its connection to the server and is trying to connect again. If it does not come "
         "back, ask it to connect again."),
      this);
  reconnectText->setWordWrap(true);
  auto* reconnect = new QPushButton(tr("Connect again"), this);
  reconnect->setObjectName(QStringLiteral("reconnect"));
  auto* reconnectLayout = new QHBoxLayout(reconnectBar_);
  reconnectLayout->setContentsMargins(0, 0, 0, 0);
  reconnectLayout->addWidget(reconnectText, 1);
  reconnectLayout->addWidget(reconnect);
  // Stays hidden until OnPost hears that the running table lost its connection.
  reconnectBar_->hide();
  auto* lobbyLayout = new QVBoxLayout(lobbyPage_);
  lobbyLayout->setContentsMargins(0, 0, 0, 0);
  lobbyLayout->addLayout(top);
  lobbyLayout->addWidget(tabs_, 1);
  lobbyLayout->addWidget(reconnectBar_);

  // The sign-in page is added first, so it is the page shown until EnterLobby switches pages.
  pages_->addWidget(signInPage_);
  pages_->addWidget(lobbyPage_);
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);

  // The developer view.
  messages_->setObjectName(QStringLiteral("messages"));
  auto* posts = new QHBoxLayout;
  // Each button starts disabled; the connectionsChanged handler enables them only while at least
  // one table is connected.
  posts->addWidget(AddPostButton(QStringLiteral("Round on? (1125)"), kMsgRoundQuery));
  posts->addWidget(AddPostButton(QStringLiteral("Please leave (771)"), kMsgLoggedIn));
  posts->addWidget(AddPostButton(QStringLiteral("Leave now (1024)"), kMsgLeft));
  posts->addWidget(AddPostButton(QStringLiteral("Connect again (22)"), kMsgConnect));
  auto* developerLayout = new QVBoxLayout(developer_);
  developerLayout->addWidget(socketLine_);
  developerLayout->addWidget(new QLabel(QStringLiteral("Messages from the table:"), this));
  developerLayout->addWidget(messages_, 1);
  developerLayout->addWidget(connections_);
  developerLayout->addLayout(posts);
  // Hidden unless SetDeveloperView(true) is called.
  developer_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 2);
  layout->addWidget(status_);
  layout->addWidget(developer_, 1);
  resize(720, 560);

  connect(signIn_, &QPushButton::clicked, this, &LobbyWindow::SignIn);
  connect(create_, &QPushButton::clicked, this, &LobbyWindow::CreateAccount);
  connect(address_, &QLineEdit::returnPressed, this, &LobbyWindow::SignIn);
  connect(password_, &QLineEdit::returnPressed, this, &LobbyWindow::SignIn);
  connect(account_, &QLineEdit::returnPressed, this, &LobbyWindow::SignIn);
  connect(signOut_, &QPushButton::clicked, this, &LobbyWindow::SignOut);
  connect(start_, &QPushButton::clicked, this, &LobbyWindow::Start);
  // The message is recorded in meanings_ before it is posted, the same order AddPostButton and
  // AskTableToLeave use. The bar is then hidden until the table reports a lost connection again.
  connect(reconnect, &QPushButton::clicked, this, [this] {
    meanings_.Posted(kMsgConnect);
    link_.PostToTable(kMsgConnect);
    Log(QStringLiteral("link: posted 22 (connect again)"));
    OfferReconnect(false);
  });
  connect(seats_, &SeatClient::seated, this, &LobbyWindow::OnSeated);
  connect(seats_, &SeatClient::failed, this, &LobbyWindow::OnSeatFailed);
  connect(tables_, &TablePanel::refreshRequested, this, &LobbyWindow::RefreshTables);
  connect(tables_, &TablePanel::sitRequested, this, &LobbyWindow::SitAt);
  connect(tables_, &TablePanel::watchRequested, this, &LobbyWindow::Watch);
  // A server without rounds or a leaderboard keeps its lobby without those pages.
  connect(rounds_, &RoundsPage::unavailable, this, [this] { tabs_->setTabVisible(tabs_->indexOf(rounds_), false); });
  connect(rounds_, &RoundsPage::available, this, [this] { tabs_->setTabVisible(tabs_->indexOf(rounds_), true); });
  connect(leaders_, &LeaderboardPage::unavailable, this,
          [this] { tabs_->setTabVisible(tabs_->indexOf(leaders_), false); });
  connect(leaders_, &LeaderboardPage::available, this,
          [this] { tabs_->setTabVisible(tabs_->indexOf(leaders_), true); });
  // A tab is refreshed each time it is chosen, so the rounds and leaderboard reflect the latest
  // play.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    if (tabs_->widget(index) == rounds_) rounds_->Refresh();
    if (tabs_->widget(index) == leaders_) leaders_->Refresh();
  });
  // A new client starts with fresh message state, so no meaning tracked for the previous client
  // carries over.
  connect(&launcher_, &TableLauncher::started, this, [this] {
    meanings_.Restart();
    Log(QStringLiteral("velmora is running (pid %1)").arg(launcher_.pid()));
    status_->setText(tr("The table is open in its own window."));
  });
  // Play is offered again at once, because no table will run for this seat.
  connect(&launcher_, &TableLauncher::failedToStart, this, [this](const QString& reason) {
    ShowStatus(tr("The table could not be opened: %1").arg(reason));
    OfferStart(true);
  });
  connect(&launcher_, &TableLauncher::finished, this, &LobbyWindow::OnTableFinished);
  connect(&link_, &LinkServer::postReceived, this, &LobbyWindow::OnPost);
  // Single shot: one timeout per AskTableToLeave, and an answer from the table stops it first.
  leaveWait_->setSingleShot(true);
  leaveWait_->setInterval(kLeaveAnswerMs);
  connect(leaveWait_, &QTimer::timeout, this, [this] {
    // Dropping the wish means a late "left" from the table no longer triggers a seat request. Play
    // returns only if no seat request is still in flight.
    leavingFor_.reset();
    OfferStart(!seats_->busy());
    ShowStatus(tr("Your table did not answer; close it before going to another table."));
  });
  connect(&link_, &LinkServer::systemCommand, this, &LobbyWindow::OnSystemCommand);
  // A count of 0 disables all four post buttons; any positive count enables them.
  connect(&link_, &LinkServer::connectionsChanged, this, [this](int count) {
    connections_->setText(QStringLiteral("Table connections: %1").arg(count));
    for (QPushButton* button : postButtons_) button->setEnabled(count > 0);
  });
  connections_->setText(QStringLiteral("Table connections: 0"));
  socketLine_->setText(QStringLiteral("Lobby link at %1").arg(link_.path()));
  Log(QStringLiteral("lobby link at %1").arg(link_.path()));
  // Once the caller has set the server's address.
  QTimer::singleShot(0, this, &LobbyWindow::RefreshTables);
}

void LobbyWindow::SetApiAddress(const QString& address) { address_->setText(address); }
void LobbyWindow::SetAccount(const QString& account) { account_->setText(account); }
void LobbyWindow::SetPassword(const QString& password) { password_->setText(password); }
void LobbyWindow::SetSavedPasswords(SavedPasswords* saved) { saved_ = saved; }
void LobbyWindow::SetRememberPassword(bool remember) { remember_->setChecked(remember); }
void LobbyWindow::SetPreferencesFile(const QString& path) { preferencesFile_ = path; }
bool LobbyWindow::SetCaFile(const QString& path, QString* why) { return api_->SetCaFile(path, why); }
void LobbyWindow::SetDeveloperView(bool shown) { developer_->setVisible(shown); }

// The field wins over the store, so a typed password replaces a remembered one. An empty result
// means neither exists, and every caller then asks the player for a password.
QString LobbyWindow::PasswordFor(const std::string& api, const std::string& account) const {
  if (!password_->text().isEmpty()) return password_->text();
  if (saved_) {
    if (auto remembered = saved_->Find(api, account)) return QString::fromStdString(*remembered);
  }
  return {};
}

QString LobbyWindow::status() const { return status_->text(); }
bool LobbyWindow::startEnabled() const { return start_->isEnabled(); }
bool LobbyWindow::signedIn() const { return signedIn_; }
bool LobbyWindow::reconnectOffered() const { return !reconnectBar_->isHidden(); }

QStringList LobbyWindow::receivedMessages() const {
  QStringList lines;
  for (int i = 0; i < messages_->count(); ++i) lines << messages_->item(i)->text();
  return lines;
}

QString LobbyWindow::AddressText() const { return address_->text().trimmed(); }

// On a bad address the API client's address is cleared, so no earlier address stays in use for the
// request that follows.
bool LobbyWindow::UseAddress() {
  const QString text = AddressText();
  if (text.isEmpty()) {
    ShowStatus(tr("Enter the server's address, e.g. https://lobby.example.org:8443."));
    return false;
  }
  const ParsedAddress parsed = ParseApiAddress(text.toStdString());
  if (!parsed.address) {
    api_->ClearAddress();
    ShowStatus(Refusals::DescribeAddress(parsed.problem));
    return false;
  }
  api_->SetAddress(*parsed.address);
  return true;
}

bool LobbyWindow::ValidAccount() {
  if (IsValidAccountName(account_->text().trimmed().toStdString())) return true;
  ShowStatus(tr("The account name must be 1 to 16 printable characters without spaces or '$'."));
  return false;
}

// The signingIn_ flag drops a second press while a sign-in or account creation is in flight.
// Checks run in order: account, then address, then password. The pending fields keep the values
// for OnPlayer, which runs after the answer arrives.
void LobbyWindow::SignIn() {
  if (signingIn_ || !ValidAccount() || !UseAddress()) return;
  const std::string api = AddressText().toStdString();
  const std::string account = account_->text().trimmed().toStdString();
  const QString password = PasswordFor(api, account);
  if (password.isEmpty()) {
    ShowStatus(tr("Enter the account's password."));
    return;
  }
  signingIn_ = true;
  signIn_->setEnabled(false);
  create_->setEnabled(false);
  pendingApi_ = api;
  pendingAccount_ = account;
  pendingPassword_ = password;
  ShowStatus(tr("Signing in to %1...").arg(AddressText()));
  AskForPlayer();
}

// Unlike SignIn, only the typed password is used here; a remembered one is never taken for a new
// account.
void LobbyWindow::CreateAccount() {
  if (signingIn_ || !ValidAccount() || !UseAddress()) return;
  const QString password = password_->text();
  if (password.isEmpty()) {
    ShowStatus(tr("Choose a password for the new account (8 to 128 characters)."));
    return;
  }
  signingIn_ = true;
  signIn_->setEnabled(false);
  create_->setEnabled(false);
  pendingApi_ = AddressText().toStdString();
  pendingAccount_ = account_->text().trimmed().toStdString();
  pendingPassword_ = password;
  ShowStatus(tr("Creating the account..."));
  const QJsonObject fields{{QStringLiteral("account"), QString::fromStdString(pendingAccount_)},
                           {QStringLiteral("password"), password}};
  api_->Post(QStringLiteral("/api/account"), fields, this, [this](const ApiAnswer& answer) {
    // A server without the account page makes the account at its first seat.
    if (answer.ok() || (answer.outcome == ApiAnswer::Outcome::Answered && answer.status == 404)) {
      Log(QStringLiteral("account %1 created").arg(QString::fromStdString(pendingAccount_)));
      AskForPlayer();
      return;
    }
    signingIn_ = false;
    signIn_->setEnabled(true);
    create_->setEnabled(true);
    pendingPassword_.clear();
    ShowStatus(Refusals::Describe(answer, ApiRequest::CreateAccount));
  });
}

// Used both for sign-in and for background refreshes after seating or a finished table. The
// signingIn_ flag, read in OnPlayer, tells these cases apart.
void LobbyWindow::AskForPlayer() {
  const QJsonObject fields{{QStringLiteral("account"), QString::fromStdString(pendingAccount_)},
                           {QStringLiteral("password"), pendingPassword_}};
  api_->Post(QStringLiteral("/api/me"), fields, this, [this](const ApiAnswer& answer) { OnPlayer(answer); });
}

// A failed background refresh returns without a word, because wasSigningIn is false then. An
// answered 404 counts as success with no player data, so only the account is known.
void LobbyWindow::OnPlayer(const ApiAnswer& answer) {
  const bool wasSigningIn = signingIn_;
  signingIn_ = false;
  signIn_->setEnabled(true);
  create_->setEnabled(true);
  const bool noPlayerPage = answer.outcome == ApiAnswer::Outcome::Answered && answer.status == 404;
  if (!answer.ok() && !noPlayerPage) {
    if (wasSigningIn) {
      // A remembered password the server no longer takes is of no use.
      if (answer.status == 403 && saved_ && password_->text().isEmpty()) saved_->Forget(pendingApi_, pendingAccount_);
      pendingPassword_.clear();
      ShowStatus(Refusals::Describe(answer, ApiRequest::SignIn));
    }
    return;
  }
  player_ = PlayerInfo{};
  player_.account = QString::fromStdString(pendingAccount_);
  if (!noPlayerPage) {
    const QJsonObject me = answer.json.object();
    const QJsonValue nickname = me.value(QStringLiteral("nickname"));
    const QJsonValue level = me.value(QStringLiteral("level"));
    // A whole-number level overrides the string form. For example, 7 gives "7" and "gold" gives
    // "gold", while 7.5 is neither and leaves the level empty.
    if (nickname.isString()) player_.nickname = nickname.toString().left(kMaxNicknameChars);
    if (level.isString()) player_.level = level.toString().left(kMaxNicknameChars);
    if (const auto number = Figure(level)) player_.level = QString::number(*number);
    // Each figure that is absent or not whole stays nullopt, and ShowPlayer then leaves it out.
    player_.coins = Figure(me.value(QStringLiteral("coins")));
    player_.rounds = Figure(me.value(QStringLiteral("rounds")));
    player_.wins = Figure(me.value(QStringLiteral("wins")));
  }
  if (wasSigningIn) {
    // Without the player page the password is first tried at the seat.
    if (!noPlayerPage) KeepPassword(pendingApi_, pendingAccount_, pendingPassword_);
    RememberServer();
    Log(QStringLiteral("signed in as %1").arg(player_.account));
    ShowStatus(noPlayerPage ? tr("This server does not show your coins and level; your password is checked when you sit down.")
                            : QString());
    EnterLobby();
  }
  // Runs on every successful answer, so a background refresh updates the coins shown without
  // leaving the lobby.
  ShowPlayer();
}

// For example, nickname "Ace", account "ace1", 50 coins, level "3", 10 rounds and 4 wins give
// "<b>Ace</b> (ace1) · coins: 50 · level: 3 · rounds: 10, won: 4". Rounds appear only when both
// rounds and wins are known. Names are HTML-escaped because the label shows rich text.
void LobbyWindow::ShowPlayer() {
  const QString name = player_.nickname.isEmpty() ? player_.account : player_.nickname;
  QStringList parts{QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped())};
  if (!player_.nickname.isEmpty() && player_.nickname != player_.account)
    parts.last() += QStringLiteral(" (%1)").arg(player_.account.toHtmlEscaped());
  if (player_.coins) parts << tr("coins: %1").arg(*player_.coins);
  if (!player_.level.isEmpty()) parts << tr("level: %1").arg(player_.level.toHtmlEscaped());
  if (player_.rounds && player_.wins) parts << tr("rounds: %1, won: %2").arg(*player_.rounds).arg(*player_.wins);
  playerLine_->setText(parts.join(QStringLiteral(" &nbsp;·&nbsp; ")));
}

// Only the first entry refreshes the pages and emits signedInChanged; a later call just resets the
// rounds page's credentials.
void LobbyWindow::EnterLobby() {
  const bool entering = !signedIn_;
  signedIn_ = true;
  pages_->setCurrentWidget(lobbyPage_);
  const QString account = player_.account.isEmpty() ? account_->text().trimmed() : player_.account;
  const QString password = PasswordFor(AddressText().toStdString(), account.toStdString());
  // This falls back to pendingPassword_. OnSeated calls this before it clears that field, so a
  // password typed only for the seat still reaches the rounds page.
  rounds_->SetCredentials(account, password.isEmpty() ? pendingPassword_ : password);
  if (entering) {
    RefreshTables();
    rounds_->Refresh();
    leaders_->Refresh();
    emit signedInChanged(true);
  }
}

// Sign-out leaves any remembered password and any running table untouched. It clears the typed
// password, so the next sign-in uses the field or the store again.
void LobbyWindow::SignOut() {
  signedIn_ = false;
  player_ = PlayerInfo{};
  pendingPassword_.clear();
  rounds_->SetCredentials(QString(), QString());
  password_->clear();
  pages_->setCurrentWidget(signInPage_);
  ShowStatus(QString());
  emit signedInChanged(false);
}

// With the box unchecked, any stored entry for this server and account is removed. The outcome is
// logged only when the box is checked.
void LobbyWindow::KeepPassword(const std::string& api, const std::string& account, const QString& password) {
  if (!saved_) return;
  const bool kept = remember_->isChecked() ? saved_->Save(api, account, password.toStdString())
                                           : saved_->Forget(api, account);
  if (remember_->isChecked())
    Log(kept ? QStringLiteral("password remembered in %1").arg(QString::fromStdString(saved_->path()))
             : QStringLiteral("the password could not be remembered"));
}

// Only the server and account go into the INI file, never the password.
void LobbyWindow::RememberServer() {
  if (preferencesFile_.isEmpty()) return;
  QSettings settings(preferencesFile_, QSettings::IniFormat);
  settings.setValue(QStringLiteral("server"), AddressText());
  settings.setValue(QStringLiteral("account"), account_->text().trimmed());
}

// FirstOpenTable returns -1 when nothing matches, which stops here. Any other negative value asks
// for any table, and a value of 0 or more asks for that table on the returned server.
void LobbyWindow::Start() {
  QString server;
  const int open = tables_->FirstOpenTable(&server);
  if (open == -1) {
    ShowStatus(tr("No table of that protocol and level has a free seat now; choose another, or wait."));
    return;
  }
  RequestSeat(open >= 0 ? SeatWish::At(open, server) : SeatWish::Any());
}
// Unlike CreateAccount, this accepts a remembered password and also treats 409 as success, so
// reruns against an existing account still sit down.
void LobbyWindow::AutoStart() {
  if (!ValidAccount() || !UseAddress()) return;
  const QString account = account_->text().trimmed();
  const QString password = PasswordFor(AddressText().toStdString(), account.toStdString());
  if (password.isEmpty()) {
    ShowStatus(tr("Enter the account's password."));
    return;
  }
  const QJsonObject fields{{QStringLiteral("account"), account}, {QStringLiteral("password"), password}};
  api_->Post(QStringLiteral("/api/account"), fields, this, [this](const ApiAnswer& answer) {
    // 409: the account is there already; 404: a server that makes it at the first seat.
    const bool answered = answer.outcome == ApiAnswer::Outcome::Answered;
    if (answer.ok() || (answered && (answer.status == 409 || answer.status == 404))) {
      if (answer.ok()) Log(QStringLiteral("account %1 created").arg(account_->text().trimmed()));
      Start();
      return;
    }
    ShowStatus(Refusals::Describe(answer, ApiRequest::CreateAccount));
  });
}

void LobbyWindow::SitAt(int table, const QString& server) { RequestSeat(SeatWish::At(table, server)); }
void LobbyWindow::Watch(int table, const QString& server) { RequestSeat(SeatWish::Watching(table, server)); }

// Unlike UseAddress, a bad address is ignored here without a status message, because the deferred
// call from the constructor may run before any address is set.
void LobbyWindow::RefreshTables() {
  const ParsedAddress parsed = ParseApiAddress(AddressText().toStdString());
  if (!parsed.address) return;
  api_->SetAddress(*parsed.address);
  tables_->Refresh();
}

void LobbyWindow::OfferStart(bool offered) {
  start_->setEnabled(offered);
  tables_->SetChoosingAllowed(offered);
}

// Every seat path passes through here. The guards drop the request while Play is withdrawn, a seat
// request is in flight, or a leave is pending, so callers that resume a wish must re-offer Play
// first.
void LobbyWindow::RequestSeat(SeatWish wish) {
  if (!start_->isEnabled() || seats_->busy() || leavingFor_) return;
  if (!ValidAccount() || !UseAddress()) return;
  const QString address = AddressText();
  const std::string account = account_->text().trimmed().toStdString();
  const QString password = PasswordFor(address.toStdString(), account);
  if (password.isEmpty()) {
    ShowStatus(tr("Enter the account's password."));
    return;
  }
  // A running table that has not left gets the wish parked in leavingFor_. The request resumes
  // from AnswerToLeaving or OnTableFinished.
  if (launcher_.running() && !tableLeft_) {
    AskTableToLeave(wish);
    return;
  }
  pendingApi_ = address.toStdString();
  pendingAccount_ = account;
  pendingPassword_ = password;
  // Withdrawn while the request is in flight; OnSeated and OnSeatFailed offer Play again.
  OfferStart(false);
  const QString who = QString::fromStdString(account);
  switch (wish.kind) {
    case SeatWish::Kind::AnyTable:
      Log(QStringLiteral("asking %1 for a seat for %2").arg(address, who));
      ShowStatus(tr("Asking the server for a seat..."));
      break;
    case SeatWish::Kind::AtTable:
      Log(QStringLiteral("asking %1 for a seat at table %2 for %3").arg(address).arg(wish.table).arg(who));
      ShowStatus(tr("Asking the server for a seat at table %1...").arg(wish.table));
      break;
    case SeatWish::Kind::Watch:
      Log(QStringLiteral("asking %1 to let %2 watch table %3").arg(address, who).arg(wish.table));
      ShowStatus(tr("Asking the server to let you watch table %1...").arg(wish.table));
      break;
  }
  seats_->Request(who, password, wish);
}

// The password is kept only now that the server has accepted it for a seat.
void LobbyWindow::OnSeated(const SeatTicket& seat) {
  KeepPassword(pendingApi_, pendingAccount_, pendingPassword_);
  RememberServer();
  const auto line = BuildLaunchLine(seat);
  if (const auto* error = std::get_if<LaunchError>(&line)) {
    ShowStatus(tr("The table cannot be opened: %1").arg(QString::fromStdString(error->reason)));
    OfferStart(true);
    return;
  }
  // Seated: the password was good, so the player is signed in.
  if (!signedIn_) {
    player_.account = QString::fromStdString(pendingAccount_);
    ShowPlayer();
    EnterLobby();
    AskForPlayer();
  }
  pendingPassword_.clear();
  if (launcher_.running()) {
    // A table that left keeps its used login code; a fresh seat needs a fresh client.
    Log(QStringLiteral("stopping the idle velmora for the new seat"));
    launcher_.Stop();
  }
  // The new client has not left any table yet. The reconnect bar belongs to the old client and is
  // hidden.
  tableLeft_ = false;
  OfferReconnect(false);
  // Play stays offered: pressed while the table plays, it asks the table
  // to leave first, and the table decides.
  OfferStart(true);
  Log(QStringLiteral("%1 at %2:%3 (%4); starting %5")
          .arg(seat.watchedSeat != 0 ? QStringLiteral("watching seat %1").arg(seat.watchedSeat)
                                     : QStringLiteral("seated"))
          .arg(QString::fromStdString(seat.host))
          .arg(seat.port)
          .arg(QString::fromStdString(seat.caption), launcher_.program()));
  status_->setText(seat.watchedSeat != 0 ? tr("Opening the table to watch...") : tr("Opening your table..."));
  launcher_.Start(QString::fromStdString(std::get<LaunchLine>(line).text));
}

// The 403 rule mirrors OnPlayer. The table list is reloaded because the failure may be a seat that
// was taken meanwhile.
void LobbyWindow::OnSeatFailed(const QString& reason, int status) {
  pendingPassword_.clear();
  // A remembered password the server no longer takes is of no use.
  if (status == 403 && saved_ && password_->text().isEmpty()) saved_->Forget(pendingApi_, pendingAccount_);
  ShowStatus(reason);
  OfferStart(true);
  RefreshTables();
}

void LobbyWindow::OnTableFinished(int exitCode, bool crashed) {
  Log(crashed ? QStringLiteral("velmora was stopped by a signal or crashed")
              : QStringLiteral("velmora ended (exit code %1)").arg(exitCode));
  // Both a crash and a nonzero exit produce the unexpected-close text, with the exit code in
  // either case.
  status_->setText(crashed || exitCode != 0 ? tr("The table closed unexpectedly (exit code %1).").arg(exitCode)
                                            : tr("The table is closed."));
  tableLeft_ = false;
  OfferReconnect(false);
  // This comes before the leave branch, because RequestSeat drops any wish while Play is
  // withdrawn.
  OfferStart(!seats_->busy());
  if (leavingFor_) {
    // Ending is the surest way to leave: the wish goes on to the server.
    const SeatWish wish = *leavingFor_;
    leavingFor_.reset();
    leaveWait_->stop();
    RequestSeat(wish);
  }
  // The table handed control back for good: the player is here again.
  showNormal();
  raise();
  activateWindow();
  RefreshTables();
  // The coins changed with the rounds played.
  if (signedIn_ && !pendingAccount_.empty()) {
    const QString password = PasswordFor(AddressText().toStdString(), pendingAccount_);
    if (!password.isEmpty()) {
      pendingPassword_ = password;
      AskForPlayer();
    }
  }
}

// Every post is listed and logged. For example, message 40 with parameters (1, 2) shows as "40
// label  (1, 2)" but changes no state, because only posts with both parameters 0 do that, and only
// while a client runs.
void LobbyWindow::OnPost(quint32 message, quint32 wParam, quint32 lParam) {
  const MessageMeaning meaning = meanings_.Received(message);
  QString line = QStringLiteral("%1  %2").arg(message).arg(QString::fromUtf8(meaning.label.data(),
                                                                                static_cast<qsizetype>(meaning.label.size())));
  if (wParam != 0 || lParam != 0) line += QStringLiteral("  (%1, %2)").arg(wParam).arg(lParam);
  messages_->addItem(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss  ")) + line);
  messages_->scrollToBottom();
  Log(QStringLiteral("link: received %1").arg(line));
  // Once the table has left, or its login was refused, a new seat replaces
  // the idle client.
  if (wParam == 0 && lParam == 0 && launcher_.running()) {
    // Set from each qualifying post, so a later post that is not an idle one clears it again.
    tableLeft_ = meaning.tableIdle;
    if (meaning.connectionLost) OfferReconnect(true);
    // This runs after the connectionLost line, so a post that is both lost and logged in or idle
    // ends with the bar hidden.
    if (meaning.loggedIn || meaning.tableIdle) OfferReconnect(false);
    if (meaning.loggedIn) status_->setText(tr("You are at the table."));
    if (meaning.tableIdle && !meaning.loggedIn && !leavingFor_)
      status_->setText(tr("Your table is open but sits at no table: Play or Sit takes you to one."));
    // The list follows the seat: the table it took, or the one it left.
    if (tableLeft_ || meaning.loggedIn) RefreshTables();
    // tableLeft_ has just been set from this post, and AnswerToLeaving reads it.
    if (leavingFor_) AnswerToLeaving(message);
  }
}

void LobbyWindow::OfferReconnect(bool offered) { reconnectBar_->setVisible(offered); }

// The wait is bounded by leaveWait_. Its timeout drops the wish, while an answer or the table's
// exit resumes or refuses it.
void LobbyWindow::AskTableToLeave(SeatWish wish) {
  // The table may refuse: it stays while a round runs or its login is
  // pending, and says so. It answers a leave with "left the table".
  leavingFor_ = wish;
  OfferStart(false);
  ShowStatus(tr("Asking your table to leave first..."));
  meanings_.Posted(kMsgLoggedIn);
  link_.PostToTable(kMsgLoggedIn);
  leaveWait_->start();
}

// Any post other than "left" or the two refusals is ignored, and the wait goes on until the timer
// fires.
void LobbyWindow::AnswerToLeaving(quint32 message) {
  if (tableLeft_) {
    const SeatWish wish = *leavingFor_;
    leavingFor_.reset();
    leaveWait_->stop();
    // Play is re-offered before RequestSeat because that method drops the wish while Play is
    // withdrawn.
    OfferStart(true);
    RequestSeat(wish);
    return;
  }
  if (message != kMsgRoundQuery && message != kMsgLoginPending) return;
  leavingFor_.reset();
  leaveWait_->stop();
  OfferStart(true);
  ShowStatus(message == kMsgRoundQuery
                 ? tr("Your table is playing a round: finish it, or leave it at the table, first.")
                 : tr("Your table is still logging in; try again in a moment."));
}

// Codes other than restore and minimise are ignored.
void LobbyWindow::OnSystemCommand(quint32 code) {
  if (code == kSysRestore) {
    showNormal();
    raise();
    activateWindow();
    Log(QStringLiteral("link: restored"));
  } else if (code == kSysMinimise) {
    showMinimized();
    Log(QStringLiteral("link: minimised"));
  }
}

// Each button starts disabled and is tracked in postButtons_, so the connection count can enable
// or disable all of them together.
QPushButton* LobbyWindow::AddPostButton(const QString& text, quint32 message) {
  auto* button = new QPushButton(text, this);
  button->setEnabled(false);
  postButtons_ << button;
  connect(button, &QPushButton::clicked, this, [this, message] {
    meanings_.Posted(message);
    link_.PostToTable(message);
    Log(QStringLiteral("link: posted %1").arg(message));
  });
  return button;
}

// An empty text clears the line without logging. Lines set through status_->setText directly are
// not logged.
void LobbyWindow::ShowStatus(const QString& text) {
  status_->setText(text);
  if (!text.isEmpty()) Log(text);
}

}  // namespace velmora::lobby
