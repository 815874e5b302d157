#include "lobby/lobby_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "lobby/link_frame.h"
#include "lobby/link_server.h"
#include "lobby/saved_passwords.h"
#include "lobby/seat_client.h"
#include "lobby/table_launcher.h"
#include "lobby/table_panel.h"

namespace velmora::lobby {
namespace {

// One line per event on standard error, so scripts and tests can follow the
// lobby without a screen. The login code never appears here.
void Log(const QString& text) {
  std::fprintf(stderr, "orsetta: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

// How long the table may take to answer "please leave"; its longest blocking
// pause is 2 s.
constexpr int kLeaveAnswerMs = 4000;

}  // namespace

LobbyWindow::LobbyWindow(LinkServer& link, TableLauncher& launcher, QWidget* parent)
    : QWidget(parent),
      link_(link),
      launcher_(launcher),
      seats_(new SeatClient(this)),
      api_(new QLineEdit(this)),
      account_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      remember_(new QCheckBox(QStringLiteral("Remember the password on this computer"), this)),
      start_(new QPushButton(QStringLiteral("Start"), this)),
      status_(new QLabel(this)),
      connections_(new QLabel(this)),
      tables_(new TablePanel(this)),
      leaveWait_(new QTimer(this)),
      messages_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Orsetta"));
  api_->setPlaceholderText(QStringLiteral("127.0.0.1:8001"));
  account_->setMaxLength(static_cast<int>(kMaxAccountLength));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(128);
  password_->setPlaceholderText(QStringLiteral("a new account takes the password you give first"));
  status_->setWordWrap(true);
  messages_->setObjectName(QStringLiteral("messages"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Server (lobby API)"), api_);
  form->addRow(QStringLiteral("Account"), account_);
  form->addRow(QStringLiteral("Password"), password_);
  form->addRow(QString(), remember_);

  auto* posts = new QHBoxLayout;
  posts->addWidget(AddPostButton(QStringLiteral("Round on? (1125)"), kMsgRoundQuery));
  posts->addWidget(AddPostButton(QStringLiteral("Please leave (771)"), kMsgLoggedIn));
  posts->addWidget(AddPostButton(QStringLiteral("Leave now (1024)"), kMsgLeft));
  posts->addWidget(AddPostButton(QStringLiteral("Connect again (22)"), kMsgConnect));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(start_);
  layout->addWidget(status_);
  layout->addWidget(tables_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Messages from the table:"), this));
  layout->addWidget(messages_, 1);
  layout->addWidget(connections_);
  layout->addLayout(posts);
  resize(640, 620);

  connect(start_, &QPushButton::clicked, this, &LobbyWindow::Start);
  connect(account_, &QLineEdit::returnPressed, this, &LobbyWindow::Start);
  connect(password_, &QLineEdit::returnPressed, this, &LobbyWindow::Start);
  connect(seats_, &SeatClient::seated, this, &LobbyWindow::OnSeated);
  connect(seats_, &SeatClient::failed, this, &LobbyWindow::OnSeatFailed);
  connect(tables_, &TablePanel::refreshRequested, this, &LobbyWindow::RefreshTables);
  connect(tables_, &TablePanel::sitRequested, this, &LobbyWindow::SitAt);
  connect(tables_, &TablePanel::watchRequested, this, &LobbyWindow::Watch);
  connect(&launcher_, &TableLauncher::started, this, [this] {
    meanings_.Restart();
    ShowStatus(QStringLiteral("velmora is running (pid %1)").arg(launcher_.pid()));
  });
  connect(&launcher_, &TableLauncher::failedToStart, this, [this](const QString& reason) {
    ShowStatus(reason);
    OfferStart(true);
  });
  connect(&launcher_, &TableLauncher::finished, this, &LobbyWindow::OnTableFinished);
  connect(&link_, &LinkServer::postReceived, this, &LobbyWindow::OnPost);
  leaveWait_->setSingleShot(true);
  leaveWait_->setInterval(kLeaveAnswerMs);
  connect(leaveWait_, &QTimer::timeout, this, [this] {
    leavingFor_.reset();
    OfferStart(!seats_->busy());
    ShowStatus(QStringLiteral("The table did not answer; close it before going to another table."));
  });
  connect(&link_, &LinkServer::systemCommand, this, &LobbyWindow::OnSystemCommand);
  connect(&link_, &LinkServer::connectionsChanged, this, [this](int count) {
    connections_->setText(QStringLiteral("Table connections: %1").arg(count));
    for (QPushButton* button : postButtons_) button->setEnabled(count > 0);
  });
  connections_->setText(QStringLiteral("Table connections: 0"));
  ShowStatus(QStringLiteral("Lobby link at %1").arg(link_.path()));
  // Once the caller has set the server's address.
  QTimer::singleShot(0, this, &LobbyWindow::RefreshTables);
}

void LobbyWindow::SetApiAddress(const QString& address) { api_->setText(address); }
void LobbyWindow::SetAccount(const QString& account) { account_->setText(account); }
void LobbyWindow::SetPassword(const QString& password) { password_->setText(password); }
void LobbyWindow::SetSavedPasswords(SavedPasswords* saved) { saved_ = saved; }
void LobbyWindow::SetRememberPassword(bool remember) { remember_->setChecked(remember); }

QString LobbyWindow::PasswordFor(const std::string& api, const std::string& account) const {
  if (!password_->text().isEmpty()) return password_->text();
  if (saved_) {
    if (auto remembered = saved_->Find(api, account)) return QString::fromStdString(*remembered);
  }
  return {};
}
QString LobbyWindow::status() const { return status_->text(); }
bool LobbyWindow::startEnabled() const { return start_->isEnabled(); }

QStringList LobbyWindow::receivedMessages() const {
  QStringList lines;
  for (int i = 0; i < messages_->count(); ++i) lines << messages_->item(i)->text();
  return lines;
}

void LobbyWindow::Start() { RequestSeat(SeatWish::Any()); }
void LobbyWindow::SitAt(int table) { RequestSeat(SeatWish::At(table)); }
void LobbyWindow::Watch(int table) { RequestSeat(SeatWish::Watching(table)); }

void LobbyWindow::RefreshTables() {
  std::string host;
  int port = 0;
  const QString address = api_->text().trimmed().isEmpty() ? api_->placeholderText() : api_->text().trimmed();
  if (ParseHostPort(address.toStdString(), host, port)) tables_->Refresh(QString::fromStdString(host), port);
}

void LobbyWindow::OfferStart(bool offered) {
  start_->setEnabled(offered);
  tables_->SetChoosingAllowed(offered);
}

void LobbyWindow::RequestSeat(SeatWish wish) {
  if (!start_->isEnabled() || seats_->busy() || leavingFor_) return;
  const std::string account = account_->text().trimmed().toStdString();
  if (!IsValidAccountName(account)) {
    ShowStatus(QStringLiteral("The account name must be 1 to 16 printable characters without "
                              "spaces or '$'."));
    return;
  }
  std::string host;
  int port = 0;
  const QString address = api_->text().trimmed().isEmpty() ? api_->placeholderText()
                                                           : api_->text().trimmed();
  if (!ParseHostPort(address.toStdString(), host, port)) {
    ShowStatus(QStringLiteral("The server address must look like 127.0.0.1:8001."));
    return;
  }
  const QString password = PasswordFor(address.toStdString(), account);
  if (password.isEmpty()) {
    ShowStatus(QStringLiteral("Enter the account's password (a new account takes the one you give first)."));
    return;
  }
  if (launcher_.running() && !tableLeft_) {
    AskTableToLeave(wish);
    return;
  }
  pendingApi_ = address.toStdString();
  pendingAccount_ = account;
  pendingPassword_ = password;
  OfferStart(false);
  const QString who = QString::fromStdString(account);
  switch (wish.kind) {
    case SeatWish::Kind::AnyTable:
      ShowStatus(QStringLiteral("Asking %1 for a seat for %2").arg(address, who));
      break;
    case SeatWish::Kind::AtTable:
      ShowStatus(QStringLiteral("Asking %1 for a seat at table %2 for %3").arg(address).arg(wish.table).arg(who));
      break;
    case SeatWish::Kind::Watch:
      ShowStatus(QStringLiteral("Asking %1 to let %2 watch table %3").arg(address, who).arg(wish.table));
      break;
  }
  seats_->Request(QString::fromStdString(host), port, who, password, wish);
}

void LobbyWindow::OnSeated(const SeatTicket& seat) {
  // The server took the password: keep it, or forget it, as the user chose.
  if (saved_) {
    const bool kept = remember_->isChecked()
                          ? saved_->Save(pendingApi_, pendingAccount_, pendingPassword_.toStdString())
                          : saved_->Forget(pendingApi_, pendingAccount_);
    if (remember_->isChecked()) Log(kept ? QStringLiteral("password remembered in %1").arg(QString::fromStdString(saved_->path()))
                                         : QStringLiteral("the password could not be remembered"));
  }
  pendingPassword_.clear();
  const auto line = BuildLaunchLine(seat);
  if (const auto* error = std::get_if<LaunchError>(&line)) {
    ShowStatus(QStringLiteral("Cannot start the table: %1").arg(QString::fromStdString(error->reason)));
    OfferStart(true);
    return;
  }
  if (launcher_.running()) {
    // A table that left keeps its used login code; a fresh seat needs a fresh client.
    Log(QStringLiteral("stopping the idle velmora for the new seat"));
    launcher_.Stop();
  }
  tableLeft_ = false;
  // Start stays offered: pressed while the table plays, it asks the table
  // to leave first, and the table decides.
  OfferStart(true);
  const QString where = QStringLiteral("%1:%2 (%3)")
                            .arg(QString::fromStdString(seat.host))
                            .arg(seat.port)
                            .arg(QString::fromStdString(seat.caption));
  ShowStatus(seat.watchedSeat != 0
                 ? QStringLiteral("Watching seat %1 at %2; starting %3").arg(seat.watchedSeat).arg(where, launcher_.program())
                 : QStringLiteral("Seated at %1; starting %2").arg(where, launcher_.program()));
  launcher_.Start(QString::fromStdString(std::get<LaunchLine>(line).text));
}

void LobbyWindow::OnSeatFailed(const QString& reason, int status) {
  pendingPassword_.clear();
  // A remembered password the server no longer takes is of no use.
  if (status == 403 && saved_ && password_->text().isEmpty()) saved_->Forget(pendingApi_, pendingAccount_);
  ShowStatus(reason);
  OfferStart(true);
  RefreshTables();
}

void LobbyWindow::OnTableFinished(int exitCode, bool crashed) {
  ShowStatus(crashed ? QStringLiteral("velmora was stopped by a signal or crashed")
                     : QStringLiteral("velmora ended (exit code %1)").arg(exitCode));
  tableLeft_ = false;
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
}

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
    tableLeft_ = meaning.tableIdle;
    // The list follows the seat: the table it took, or the one it left.
    if (tableLeft_ || meaning.loggedIn) RefreshTables();
    if (leavingFor_) AnswerToLeaving(message);
  }
}

void LobbyWindow::AskTableToLeave(SeatWish wish) {
  // The table may refuse: it stays while a round runs or its login is
  // pending, and says so. It answers a leave with "left the table".
  leavingFor_ = wish;
  OfferStart(false);
  ShowStatus(QStringLiteral("Asking the table to leave first"));
  meanings_.Posted(kMsgLoggedIn);
  link_.PostToTable(kMsgLoggedIn);
  leaveWait_->start();
}

void LobbyWindow::AnswerToLeaving(quint32 message) {
  if (tableLeft_) {
    const SeatWish wish = *leavingFor_;
    leavingFor_.reset();
    leaveWait_->stop();
    OfferStart(true);
    RequestSeat(wish);
    return;
  }
  if (message != kMsgRoundQuery && message != kMsgLoginPending) return;
  leavingFor_.reset();
  leaveWait_->stop();
  OfferStart(true);
  ShowStatus(message == kMsgRoundQuery
                 ? QStringLiteral("Your table is playing a round: finish it, or leave it at the table, first.")
                 : QStringLiteral("Your table is still logging in; try again in a moment."));
}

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

void LobbyWindow::ShowStatus(const QString& text) {
  status_->setText(text);
  Log(text);
}

}  // namespace velmora::lobby
