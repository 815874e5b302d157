/*
 * Shows the server's tables in a filterable grid and turns the player's choice into sit or watch
 * requests. Refresh asks TableListClient, and its list goes through Show, which refills tables_
 * and the grid so that row i always describes tables_[i]. Filters only hide rows, never remove
 * them, and ApplyFilter, SelectTable and chosenRow rely on that match. UpdateButtons enables Sit
 * and Watch only when a row is chosen and SetChoosingAllowed permits. Success and failure both end
 * in refreshed, with the note showing the outcome.
 */
#include "lobby/table_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::lobby {
namespace {

// kColumns comes last and so equals the column count used to size the grid.
enum Column { kNumber, kCalling, kLevel, kSeats, kRound, kColumns };

// Cells are selectable but not editable, so the player cannot change what the server reported.
QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

TablePanel::TablePanel(ApiClient& api, QWidget* parent)
    : QWidget(parent),
      client_(new TableListClient(api, this)),
      calling_(new QComboBox(this)),
      level_(new QComboBox(this)),
      table_(new QTableWidget(0, kColumns, this)),
      refresh_(new QPushButton(tr("Refresh the tables"), this)),
      sit_(new QPushButton(tr("Sit at this table"), this)),
      watch_(new QPushButton(tr("Watch this table"), this)),
      note_(new QLabel(this)) {
  table_->setObjectName(QStringLiteral("tables"));
  calling_->setObjectName(QStringLiteral("callingFilter"));
  level_->setObjectName(QStringLiteral("levelFilter"));
  // The empty data on the first entry means no filter; Passes and filtered() read an empty value
  // that way.
  calling_->addItem(tr("Any protocol"), QString());
  for (const char* name : {"call", "bid", "grab"})
    calling_->addItem(CallingText(QLatin1String(name)), QLatin1String(name));
  level_->addItem(tr("Any level"), QString());
  for (const char* name : {"easy", "normal", "hard"}) level_->addItem(LevelText(QLatin1String(name)), QLatin1String(name));
  table_->setHorizontalHeaderLabels({tr("Table"), tr("Protocol"), tr("Bots' level"), tr("Who sits there"), tr("Round")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnHidden(kLevel, true);
  level_->hide();  // until a server names its bots' levels
  note_->setWordWrap(true);

  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(tr("Show:"), this));
  filters->addWidget(calling_);
  filters->addWidget(level_);
  filters->addStretch(1);
  filters->addWidget(refresh_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(sit_);
  buttons->addWidget(watch_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(filters);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  layout->addLayout(buttons);

  connect(refresh_, &QPushButton::clicked, this, &TablePanel::refreshRequested);
  connect(sit_, &QPushButton::clicked, this, [this] {
    if (chosenTable() >= 0) emit sitRequested(chosenTable(), chosenServer());
  });
  connect(watch_, &QPushButton::clicked, this, [this] {
    if (chosenTable() >= 0) emit watchRequested(chosenTable(), chosenServer());
  });
  connect(calling_, &QComboBox::currentIndexChanged, this, &TablePanel::ApplyFilter);
  connect(level_, &QComboBox::currentIndexChanged, this, &TablePanel::ApplyFilter);
  connect(table_, &QTableWidget::itemSelectionChanged, this, &TablePanel::UpdateButtons);
  // A double-click sits only when the Sit button is enabled, so it obeys SetChoosingAllowed too;
  // the row indexes tables_ directly.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && row < tables_.size() && sit_->isEnabled()) emit sitRequested(tables_[row].number, tables_[row].server);
  });
  connect(client_, &TableListClient::listed, this, [this](const QList<TableInfo>& tables) {
    Show(tables);
    // An empty list gets a hint. A non-empty one clears the "Asking" note or an earlier error.
    note_->setText(tables.isEmpty() ? tr("No table is open yet: Play opens one.") : QString());
    emit refreshed();
  });
  connect(client_, &TableListClient::failed, this, [this](const QString& reason) {
    note_->setText(reason);
    emit refreshed();
  });
  UpdateButtons();
}

QString TablePanel::CallingText(const QString& calling) {
  if (calling == QStringLiteral("call")) return tr("Call the landlord");
  if (calling == QStringLiteral("bid")) return tr("Score bidding");
  if (calling == QStringLiteral("grab")) return tr("Blind grab and doubling");
  return calling;
}

QString TablePanel::LevelText(const QString& level) {
  if (level == QStringLiteral("easy")) return tr("Easy");
  if (level == QStringLiteral("normal")) return tr("Normal");
  if (level == QStringLiteral("hard")) return tr("Hard");
  return level;
}

QString TablePanel::SeatsText(const TableInfo& table) {
  const QString free = table.free > 0 ? tr("free seats: %1").arg(table.free) : tr("no seat free");
  return tr("players: %1, bots: %2; %3").arg(table.humans).arg(table.bots).arg(free);
}

void TablePanel::Refresh() {
  // While a request runs, the call is ignored and the note stays as it is.
  if (client_->busy()) return;
  note_->setText(tr("Asking for the tables..."));
  client_->Request();
}

void TablePanel::Show(const QList<TableInfo>& tables) {
  // The chosen table stays chosen across a refresh.
  const int chosen = chosenTable();
  tables_ = tables;
  bool levels = false;
  table_->setRowCount(static_cast<int>(tables.size()));
  for (int row = 0; row < tables.size(); ++row) {
    const TableInfo& table = tables[row];
    levels = levels || !table.botLevel.isEmpty();
    table_->setItem(row, kNumber, Cell(QString::number(table.number)));
    table_->setItem(row, kCalling, Cell(CallingText(table.calling)));
    table_->setItem(row, kLevel, Cell(LevelText(table.botLevel)));
    table_->setItem(row, kSeats, Cell(SeatsText(table)));
    table_->setItem(row, kRound, Cell(table.round ? tr("round running") : tr("waiting for players")));
  }
  // A server that does not name levels gets no level column and no level choice.
  table_->setColumnHidden(kLevel, !levels);
  level_->setVisible(levels);
  // The filter goes back to Any, so a level choice that is no longer shown cannot hide rows.
  if (!levels) level_->setCurrentIndex(0);
  // Clearing first keeps the selection off a row that may now hold a different table.
  table_->clearSelection();
  ApplyFilter();
  if (chosen >= 0) SelectTable(chosen);
  UpdateButtons();
}

bool TablePanel::Passes(const TableInfo& table) const {
  const QString calling = calling_->currentData().toString();
  const QString level = level_->currentData().toString();
  return (calling.isEmpty() || table.calling == calling) && (level.isEmpty() || table.botLevel == level);
}

void TablePanel::ApplyFilter() {
  // A hidden row loses the selection, so Sit and Watch never act on a table the player cannot see.
  for (int row = 0; row < tables_.size(); ++row) {
    const bool hidden = !Passes(tables_[row]);
    table_->setRowHidden(row, hidden);
    if (hidden && table_->selectionModel()->isRowSelected(row, {})) table_->clearSelection();
  }
  UpdateButtons();
}

void TablePanel::SetFilter(const QString& calling, const QString& level) {
  // Unknown values fall back to Any at index 0: SetFilter("relay", "hard") shows every protocol
  // with hard bots.
  const int c = calling_->findData(calling);
  const int l = level_->findData(level);
  calling_->setCurrentIndex(c < 0 ? 0 : c);
  level_->setCurrentIndex(l < 0 ? 0 : l);
  ApplyFilter();
}

bool TablePanel::filtered() const {
  return !calling_->currentData().toString().isEmpty() || !level_->currentData().toString().isEmpty();
}

int TablePanel::FirstOpenTable(QString* server) const {
  // -2 means no filter is set, as distinct from -1, where a filter matched no open table.
  // Otherwise the first table in server order that passes the filter, has a free seat and runs no
  // round is returned, and its server is written out when asked.
  if (!filtered()) return -2;
  for (const TableInfo& table : tables_) {
    if (!Passes(table) || table.free == 0 || table.round) continue;
    if (server) *server = table.server;
    return table.number;
  }
  return -1;
}

void TablePanel::SelectTable(int number) {
  for (int row = 0; row < tables_.size(); ++row) {
    // Table numbers can repeat across servers; with single selection each selectRow replaces the
    // last, so the last visible match ends up chosen.
    if (tables_[row].number == number && !table_->isRowHidden(row)) table_->selectRow(row);
  }
}

int TablePanel::chosenTable() const {
  const int row = chosenRow();
  return row >= 0 ? tables_[row].number : -1;
}

QString TablePanel::chosenServer() const {
  const int row = chosenRow();
  return row >= 0 ? tables_[row].server : QString();
}

int TablePanel::chosenRow() const {
  const auto rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  // This guards against a selection that points past the end of tables_.
  return row < tables_.size() ? row : -1;
}

void TablePanel::SetChoosingAllowed(bool allowed) {
  choosingAllowed_ = allowed;
  UpdateButtons();
}

void TablePanel::UpdateButtons() {
  // The server has the last word on either choice; a full table or one
  // without players is refused there with its reason.
  const bool chosen = chosenTable() >= 0;
  sit_->setEnabled(choosingAllowed_ && chosen);
  watch_->setEnabled(choosingAllowed_ && chosen);
}

// These read the widgets' current state directly, with nothing stored beside them.
QString TablePanel::note() const { return note_->text(); }
bool TablePanel::sitEnabled() const { return sit_->isEnabled(); }
bool TablePanel::watchEnabled() const { return watch_->isEnabled(); }

}  // namespace velmora::lobby
