#include "lobby/table_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::lobby {
namespace {

enum Column { kNumber, kCalling, kSeats, kRound, kColumns };

QString SeatsText(const TableInfo& table) {
  auto count = [](int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
  };
  return QStringLiteral("%1, %2; %3")
      .arg(count(table.humans, "player", "players"), count(table.bots, "bot", "bots"),
           table.free > 0 ? count(table.free, "seat free", "seats free") : QStringLiteral("no seat free"));
}

QTableWidgetItem* Cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

TablePanel::TablePanel(QWidget* parent)
    : QWidget(parent),
      client_(new TableListClient(this)),
      table_(new QTableWidget(0, kColumns, this)),
      refresh_(new QPushButton(QStringLiteral("Refresh the tables"), this)),
      sit_(new QPushButton(QStringLiteral("Sit at this table"), this)),
      watch_(new QPushButton(QStringLiteral("Watch this table"), this)),
      note_(new QLabel(this)) {
  table_->setObjectName(QStringLiteral("tables"));
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Table"), QStringLiteral("Calling"), QStringLiteral("Seats taken"), QStringLiteral("Round")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  note_->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(refresh_);
  buttons->addStretch(1);
  buttons->addWidget(sit_);
  buttons->addWidget(watch_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Tables on the server:"), this));
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  layout->addLayout(buttons);

  connect(refresh_, &QPushButton::clicked, this, &TablePanel::refreshRequested);
  connect(sit_, &QPushButton::clicked, this, [this] {
    if (chosenTable() >= 0) emit sitRequested(chosenTable());
  });
  connect(watch_, &QPushButton::clicked, this, [this] {
    if (chosenTable() >= 0) emit watchRequested(chosenTable());
  });
  connect(table_, &QTableWidget::itemSelectionChanged, this, &TablePanel::UpdateButtons);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && row < tables_.size() && sit_->isEnabled()) emit sitRequested(tables_[row].number);
  });
  connect(client_, &TableListClient::listed, this, [this](const QList<TableInfo>& tables) {
    Show(tables);
    note_->setText(tables.isEmpty() ? QStringLiteral("No table is open yet: Start opens one.") : QString());
    emit refreshed();
  });
  connect(client_, &TableListClient::failed, this, [this](const QString& reason) {
    note_->setText(reason);
    emit refreshed();
  });
  UpdateButtons();
}

QString TablePanel::CallingText(const QString& calling) {
  if (calling == QStringLiteral("call")) return QStringLiteral("Call the landlord");
  if (calling == QStringLiteral("bid")) return QStringLiteral("Score bidding");
  if (calling == QStringLiteral("grab")) return QStringLiteral("Blind grab and doubling");
  return calling;
}

void TablePanel::Refresh(const QString& apiHost, int apiPort) {
  if (client_->busy()) return;
  note_->setText(QStringLiteral("Asking for the tables..."));
  client_->Request(apiHost, apiPort);
}

void TablePanel::Show(const QList<TableInfo>& tables) {
  // The chosen table stays chosen across a refresh.
  const int chosen = chosenTable();
  tables_ = tables;
  table_->setRowCount(static_cast<int>(tables.size()));
  for (int row = 0; row < tables.size(); ++row) {
    const TableInfo& table = tables[row];
    table_->setItem(row, kNumber, Cell(QString::number(table.number)));
    table_->setItem(row, kCalling, Cell(CallingText(table.calling)));
    table_->setItem(row, kSeats, Cell(SeatsText(table)));
    table_->setItem(row, kRound, Cell(table.round ? QStringLiteral("running") : QStringLiteral("waiting")));
  }
  table_->clearSelection();
  if (chosen >= 0) SelectTable(chosen);
  UpdateButtons();
}

void TablePanel::SelectTable(int number) {
  for (int row = 0; row < tables_.size(); ++row) {
    if (tables_[row].number == number) table_->selectRow(row);
  }
}

int TablePanel::chosenTable() const {
  const auto rows = table_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  return row < tables_.size() ? tables_[row].number : -1;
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

QString TablePanel::note() const { return note_->text(); }
bool TablePanel::sitEnabled() const { return sit_->isEnabled(); }
bool TablePanel::watchEnabled() const { return watch_->isEnabled(); }

}  // namespace velmora::lobby
