#include "lobby/leaderboard_page.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "lobby/api_client.h"
#include "lobby/refusals.h"

namespace velmora::lobby {
namespace {

constexpr qsizetype kMaxEntries = 1000;
constexpr qsizetype kMaxNameChars = 32;
const char* const kOrders[] = {"coins", "wins", "rounds"};

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setTextAlignment(alignment);
  return item;
}

}  // namespace

LeaderboardPage::LeaderboardPage(ApiClient& api, QWidget* parent)
    : QWidget(parent),
      api_(api),
      orders_(new QButtonGroup(this)),
      table_(new QTableWidget(0, 3, this)),
      note_(new QLabel(this)) {
  table_->setObjectName(QStringLiteral("leaderboard"));
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  note_->setWordWrap(true);

  auto* buttons = new QHBoxLayout;
  const QString labels[] = {tr("Most coins"), tr("Most wins"), tr("Most rounds")};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QPushButton(labels[i], this);
    button->setCheckable(true);
    button->setObjectName(QStringLiteral("by-%1").arg(QLatin1String(kOrders[i])));
    orders_->addButton(button, i);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  orders_->button(0)->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  connect(orders_, &QButtonGroup::idClicked, this, [this](int id) { ShowBy(QLatin1String(kOrders[id])); });
  Show();
}

void LeaderboardPage::ShowBy(const QString& by) {
  int index = -1;
  for (int i = 0; i < 3; ++i)
    if (by == QLatin1String(kOrders[i])) index = i;
  if (index < 0 || busy_) return;
  by_ = by;
  orders_->button(index)->setChecked(true);
  busy_ = true;
  note_->setText(tr("Asking for the leaderboard..."));
  api_.Get(QStringLiteral("/api/leaderboard?by=%1").arg(by), this, [this, by](const ApiAnswer& answer) {
    busy_ = false;
    if (answer.outcome == ApiAnswer::Outcome::Answered && answer.status == 404) {
      note_->setText(tr("This server has no leaderboard."));
      emit unavailable();
      emit refreshed();
      return;
    }
    if (!answer.ok()) {
      note_->setText(Refusals::Describe(answer, ApiRequest::Leaderboard));
      emit refreshed();
      return;
    }
    emit available();
    const QJsonValue list = answer.json.object().value(QStringLiteral("entries"));
    QList<LeaderboardEntry> entries;
    bool wellFormed = list.isArray() && list.toArray().size() <= kMaxEntries;
    for (const QJsonValue& value : list.toArray()) {
      const QJsonValue name = value.toObject().value(QStringLiteral("nickname"));
      const QJsonValue figure = value.toObject().value(QStringLiteral("value"));
      const double number = figure.toDouble();
      if (!wellFormed || !name.isString() || !figure.isDouble() || number < -1e15 || number > 1e15 ||
          number != static_cast<double>(static_cast<qint64>(number))) {
        wellFormed = false;
        break;
      }
      entries << LeaderboardEntry{name.toString().left(kMaxNameChars), static_cast<qint64>(number)};
    }
    if (!wellFormed) {
      note_->setText(tr("The server answered something that is not a leaderboard."));
    } else {
      entries_ = entries;
      by_ = by;
      note_->setText(entries_.isEmpty() ? tr("Nobody is on the leaderboard yet.") : QString());
      Show();
    }
    emit refreshed();
  });
}

void LeaderboardPage::Show() {
  const QString figure = by_ == QStringLiteral("wins")     ? tr("Wins")
                         : by_ == QStringLiteral("rounds") ? tr("Rounds played")
                                                           : tr("Coins");
  table_->setHorizontalHeaderLabels({tr("Place"), tr("Player"), figure});
  table_->setRowCount(static_cast<int>(entries_.size()));
  for (int row = 0; row < entries_.size(); ++row) {
    table_->setItem(row, 0, Cell(QString::number(row + 1), Qt::AlignRight | Qt::AlignVCenter));
    table_->setItem(row, 1, Cell(entries_[row].nickname));
    table_->setItem(row, 2, Cell(QString::number(entries_[row].value), Qt::AlignRight | Qt::AlignVCenter));
  }
}

QString LeaderboardPage::note() const { return note_->text(); }

}  // namespace velmora::lobby
