/*
 * Shows the player's settled rounds from the lobby API in a table and lets them replay or save
 * one. Load posts the credentials to /api/rounds and checks every entry with ReadEntry; it then
 * either replaces the list or appends an older page, and Show redraws the table. Replay and Save
 * both go through FetchChosen, which asks /api/round for the selected id and hands the record on.
 * Replays are written into a temporary directory and opened in the table client as a child
 * process. A single busy_ flag keeps one request out at a time, and UpdateButtons mirrors that
 * flag and the selection.
 */
#include "lobby/rounds_page.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <optional>

#include "lobby/api_client.h"
#include "lobby/refusals.h"
#include "lobby/table_panel.h"

namespace velmora::lobby {
namespace {

// The order here is the column order and must match the header labels set in the constructor;
// kColumns counts the columns.
enum Column { kDate, kProtocol, kRole, kResult, kWith, kColumns };
constexpr int kPageSize = 50;
// An answer longer than this is rejected as a whole, not cut.
constexpr qsizetype kMaxEntries = 100;  // the server's page is at most 100
constexpr qsizetype kMaxNameChars = 32;
// Far beyond any real account, so that arithmetic on it cannot overflow.
constexpr double kMaxCoins = 1e15;

// The flags leave out ItemIsEditable, so cells can be selected but not edited.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// Accepts only a JSON number inside [first, last] with no fraction: 42 passes, while 4.5 and "42"
// fail. The cast to qint64 is reached only after both range checks pass.
std::optional<qint64> WholeNumber(const QJsonValue& value, double first, double last) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (number < first || number > last || number != static_cast<double>(static_cast<qint64>(number)))
    return std::nullopt;
  return static_cast<qint64>(number);
}

std::optional<RoundEntry> ReadEntry(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  const auto id = WholeNumber(o.value(QStringLiteral("id")), 0, 9e15);
  const auto at = WholeNumber(o.value(QStringLiteral("settled_at")), 0, 1e11);
  const auto delta = WholeNumber(o.value(QStringLiteral("coins_delta")), -kMaxCoins, kMaxCoins);
  const QJsonValue protocol = o.value(QStringLiteral("protocol"));
  const QJsonValue role = o.value(QStringLiteral("role"));
  const QJsonValue others = o.value(QStringLiteral("others"));
  // One bad field rejects the entry. others may be missing, but if present it must be an array of
  // at most two, and a value that is not an object fails too.
  if (!value.isObject() || !id || !at || !delta || !protocol.isString() || !role.isString() ||
      !(others.isArray() || others.isUndefined()) || others.toArray().size() > 2)
    return std::nullopt;
  const QJsonValue abandoned = o.value(QStringLiteral("abandoned"));
  // abandoned is optional; when it is missing, toBool gives false.
  if (!(abandoned.isBool() || abandoned.isUndefined())) return std::nullopt;
  // Text fields are clipped to 32 characters; others starts empty and is filled below.
  RoundEntry entry{*id,   *at, protocol.toString().left(kMaxNameChars), role.toString().left(kMaxNameChars),
                   *delta, {},  abandoned.toBool()};
  for (const QJsonValue& name : others.toArray()) {
    if (!name.isString()) return std::nullopt;
    entry.others << name.toString().left(kMaxNameChars);
  }
  return entry;
}

}  // namespace

// replayDir_ is created here and owned through a raw pointer that the destructor deletes; replay
// files live in it for the page's lifetime.
RoundsPage::RoundsPage(ApiClient& api, QString velmoraProgram, QWidget* parent)
    : QWidget(parent),
      api_(api),
      velmora_(std::move(velmoraProgram)),
      table_(new QTableWidget(0, kColumns, this)),
      refresh_(new QPushButton(tr("Refresh"), this)),
      older_(new QPushButton(tr("Older rounds"), this)),
      replay_(new QPushButton(tr("Replay"), this)),
      save_(new QPushButton(tr("Save..."), this)),
      note_(new QLabel(this)),
      replayDir_(new QTemporaryDir),
      replay_process_(new QProcess(this)) {
  table_->setObjectName(QStringLiteral("rounds"));
  table_->setHorizontalHeaderLabels({tr("Date"), tr("Protocol"), tr("Role"), tr("Result"), tr("With")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  note_->setWordWrap(true);
  // The replay's stdout and stderr go straight to the lobby's own.
  replay_process_->setProcessChannelMode(QProcess::ForwardedChannels);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(refresh_);
  buttons->addWidget(older_);
  buttons->addStretch(1);
  buttons->addWidget(replay_);
  buttons->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  layout->addLayout(buttons);

  connect(refresh_, &QPushButton::clicked, this, &RoundsPage::Refresh);
  connect(older_, &QPushButton::clicked, this, [this] {
    // Older rounds sends the id of the last listed round as the before bound, and Load appends
    // what comes back.
    if (!rounds_.isEmpty()) Load(rounds_.last().id);
  });
  connect(replay_, &QPushButton::clicked, this, &RoundsPage::ReplayChosen);
  // The call goes through a lambda so that SaveChosen runs with no path and asks the player for a
  // file.
  connect(save_, &QPushButton::clicked, this, [this] { SaveChosen(); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, &RoundsPage::UpdateButtons);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { ReplayChosen(); });
  connect(replay_process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a failure to start is reported here; crashes and non-zero exits are reported by the
    // finished handler.
    if (error == QProcess::FailedToStart) SetNote(tr("The table client could not be started: %1").arg(velmora_));
  });
  connect(replay_process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || code != 0) SetNote(tr("The replay stopped (exit code %1).").arg(code));
  });
  UpdateButtons();
}

RoundsPage::~RoundsPage() {
  // A replay still on screen is the player's; it ends with the lobby like the table does.
  if (replay_process_->state() != QProcess::NotRunning) {
    // The child is asked to end first and given up to 2 seconds before it is killed, so
    // destruction can block that long.
    replay_process_->terminate();
    if (!replay_process_->waitForFinished(2000)) replay_process_->kill();
  }
  // Deleting the QTemporaryDir removes it together with the replay files written into it.
  delete replayDir_;
}

void RoundsPage::SetCredentials(const QString& account, const QString& password) {
  account_ = account;
  password_ = password;
}

// Unknown roles are shown as the server sent them.
QString RoundsPage::RoleText(const QString& role) {
  if (role == QStringLiteral("landlord")) return tr("Landlord");
  if (role == QStringLiteral("farmer")) return tr("Farmer");
  return role;
}

// Abandoned wins over the coins; otherwise the sign picks the wording, so -30 reads "lost 30
// coins".
QString RoundsPage::ResultText(const RoundEntry& round) {
  if (round.abandoned) return tr("abandoned");
  const qint64 coinsDelta = round.coinsDelta;
  if (coinsDelta > 0) return tr("won %1 coins").arg(coinsDelta);
  if (coinsDelta < 0) return tr("lost %1 coins").arg(-coinsDelta);
  return tr("even");
}

// -1 means no before bound: the newest page is fetched and replaces the list.
void RoundsPage::Refresh() { Load(-1); }

void RoundsPage::Load(qint64 before) {
  // A call made while a request is out, or before SetCredentials has given an account, is dropped,
  // not queued.
  if (busy_ || account_.isEmpty()) return;
  QJsonObject fields{{QStringLiteral("account"), account_},
                     {QStringLiteral("password"), password_},
                     {QStringLiteral("limit"), kPageSize}};
  if (before >= 0) fields.insert(QStringLiteral("before"), before);
  busy_ = true;
  UpdateButtons();
  SetNote(tr("Asking for your rounds..."));
  api_.Post(QStringLiteral("/api/rounds"), fields, this, [this, before](const ApiAnswer& answer) {
    busy_ = false;
    // A 404 means the server keeps no rounds, so unavailable() is emitted instead of an error
    // text.
    if (answer.outcome == ApiAnswer::Outcome::Answered && answer.status == 404) {
      SetNote(tr("This server does not keep rounds."));
      emit unavailable();
      emit refreshed();
      UpdateButtons();
      return;
    }
    if (!answer.ok()) {
      SetNote(Refusals::Describe(answer, ApiRequest::Rounds));
      emit refreshed();
      UpdateButtons();
      return;
    }
    emit available();
    // {"rounds":[...]}, or the list itself.
    const QJsonArray list = answer.json.isArray() ? answer.json.array()
                                                  : answer.json.object().value(QStringLiteral("rounds")).toArray();
    // isList tells a real array apart from a missing or wrongly typed rounds key, which toArray
    // would also turn into an empty list.
    const bool isList = answer.json.isArray() || answer.json.object().value(QStringLiteral("rounds")).isArray();
    QList<RoundEntry> entries;
    bool wellFormed = isList && list.size() <= kMaxEntries;
    for (const QJsonValue& value : list) {
      // Once a bad entry is seen, the loop stops and the whole page is dropped, leaving rounds_ as
      // it was.
      const auto entry = wellFormed ? ReadEntry(value) : std::nullopt;
      if (!entry) {
        wellFormed = false;
        break;
      }
      entries << *entry;
    }
    if (!wellFormed) {
      SetNote(tr("The server answered something that is not a list of rounds."));
    } else {
      // A first page replaces the list; an older page is appended after it.
      if (before < 0) rounds_.clear();
      rounds_ << entries;
      // A full page of 50 suggests more rounds. If those 50 were all there is, Older rounds then
      // returns an empty page and turns itself off.
      more_ = entries.size() >= kPageSize;
      Show();
      SetNote(rounds_.isEmpty() ? tr("No rounds yet: the rounds you play show here.") : QString());
    }
    emit refreshed();
    UpdateButtons();
  });
}

void RoundsPage::Show() {
  // The selection is kept across the redraw by round id, not by row, because a fresh list can
  // shift rows.
  const qint64 chosen = chosenId();
  table_->setRowCount(static_cast<int>(rounds_.size()));
  for (int row = 0; row < rounds_.size(); ++row) {
    const RoundEntry& r = rounds_[row];
    table_->setItem(row, kDate, Cell(QLocale().toString(QDateTime::fromSecsSinceEpoch(r.settledAt), QLocale::ShortFormat)));
    table_->setItem(row, kProtocol, Cell(TablePanel::CallingText(r.protocol)));
    table_->setItem(row, kRole, Cell(RoleText(r.role)));
    table_->setItem(row, kResult, Cell(ResultText(r)));
    table_->setItem(row, kWith, Cell(r.others.join(QStringLiteral(", "))));
  }
  table_->clearSelection();
  if (chosen >= 0) SelectRound(chosen);
}

void RoundsPage::SelectRound(qint64 id) {
  for (int row = 0; row < rounds_.size(); ++row)
    if (rounds_[row].id == id) table_->selectRow(row);
}

qint64 RoundsPage::chosenId() const {
  const auto rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  // A row outside rounds_ counts as no choice.
  return row < rounds_.size() ? rounds_[row].id : -1;
}

// Looks only at the first three seats and returns the index whose account matches, or -1.
int RoundsPage::SeatOf(const QJsonObject& record, const QString& account) {
  const QJsonArray seats = record.value(QStringLiteral("seats")).toArray();
  for (int seat = 0; seat < seats.size() && seat < 3; ++seat)
    if (seats[seat].toObject().value(QStringLiteral("account")).toString() == account) return seat;
  return -1;
}

void RoundsPage::FetchChosen(std::function<void(const QJsonObject& record, qint64 id)> then) {
  const qint64 id = chosenId();
  // Nothing happens without a selection or while another request is out.
  if (busy_ || id < 0) return;
  busy_ = true;
  UpdateButtons();
  SetNote(tr("Fetching the round..."));
  const QJsonObject fields{{QStringLiteral("account"), account_}, {QStringLiteral("password"), password_},
                           {QStringLiteral("id"), id}};
  // then runs only for an answer that is ok and a JSON object; every failure leaves a note
  // instead.
  api_.Post(QStringLiteral("/api/round"), fields, this, [this, id, then](const ApiAnswer& answer) {
    busy_ = false;
    UpdateButtons();
    if (!answer.ok()) {
      SetNote(Refusals::Describe(answer, ApiRequest::Round));
      return;
    }
    if (!answer.json.isObject()) {
      SetNote(tr("The server answered something that is not a round."));
      return;
    }
    SetNote(QString());
    then(answer.json.object(), id);
  });
}

void RoundsPage::ReplayChosen() {
  FetchChosen([this](const QJsonObject& round, qint64 id) {
    if (!replayDir_->isValid()) {
      SetNote(tr("No room for a temporary file: the replay cannot start."));
      return;
    }
    // The file is named by round id, so replaying the same round again rewrites the same file.
    const QString path = replayDir_->filePath(QStringLiteral("round-%1.json").arg(id));
    const QByteArray record = QJsonDocument(round).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // half-written record.
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit()) {
      SetNote(tr("The round could not be written to %1.").arg(path));
      return;
    }
    lastReplayFile_ = path;
    // Only one replay runs at a time: a running one is stopped first, blocking up to 2 seconds
    // before it is killed.
    if (replay_process_->state() != QProcess::NotRunning) {
      replay_process_->terminate();
      if (!replay_process_->waitForFinished(2000)) replay_process_->kill();
    }
    // The table is shown from the player's own seat; a record without them
    // (which the server does not hand out) plays from the record's choice.
    lastReplayArguments_ = QStringList{QStringLiteral("--replay"), path};
    const int seat = SeatOf(round, account_);
    if (seat >= 0) lastReplayArguments_ << QStringLiteral("--seat") << QString::number(seat);
    replay_process_->start(velmora_, lastReplayArguments_);
    SetNote(tr("The replay opens in the table window: Space pauses, the arrow keys step."));
    emit replayStarted();
  });
}

// A given path skips the dialog and is used exactly as given; only a path chosen in the dialog
// gets .json added.
void RoundsPage::SaveChosen(const QString& chosenPath) {
  const qint64 id = chosenId();
  if (id < 0) return;
  QString path = chosenPath;
  if (path.isEmpty()) {
    path = QFileDialog::getSaveFileName(this, tr("Save the round"), QStringLiteral("round-%1.json").arg(id),
                                        tr("Round records (*.json)"));
    if (path.isEmpty()) return;
    if (!path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) path += QStringLiteral(".json");
  }
  // The record is fetched again from the server at save time, not taken from the list.
  FetchChosen([this, path](const QJsonObject& round, qint64) {
    const QByteArray record = QJsonDocument(round).toJson(QJsonDocument::Indented);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit()) {
      SetNote(tr("The round could not be written to %1.").arg(path));
      return;
    }
    SetNote(tr("The round was saved to %1.").arg(path));
    emit saved(path);
  });
}

void RoundsPage::SetNote(const QString& text) { note_->setText(text); }
QString RoundsPage::note() const { return note_->text(); }

// While busy, every button is off; Older rounds also needs more_, and Replay and Save need a
// selected round.
void RoundsPage::UpdateButtons() {
  const bool chosen = chosenId() >= 0;
  refresh_->setEnabled(!busy_);
  older_->setEnabled(!busy_ && more_);
  replay_->setEnabled(!busy_ && chosen);
  save_->setEnabled(!busy_ && chosen);
}

}  // namespace velmora::lobby
