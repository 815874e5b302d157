/*
 * Shows a leaderboard table fetched from the lobby API, with checkable buttons for the order and a
 * combo box for the span. Button clicks and combo choices go through ShowBy and ShowDays, which
 * set by_ and days_ and call Ask. Ask keeps at most one request out at a time. When the answer
 * arrives, it either asks again for a newer choice or checks the entries and stores them with the
 * choice they answer, in shownBy_ and shownDays_. Show redraws from those stored values, so the
 * headers match the data on screen rather than the pending choice.
 */
#include "lobby/leaderboard_page.h"

#include <QButtonGroup>
#include <QComboBox>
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

// An answer with more entries than this counts as not a leaderboard.
constexpr qsizetype kMaxEntries = 1000;
constexpr int kShown = 50;  // places asked for
// The combo box's item data, in the same order as the span labels in the constructor.
constexpr int kDays[] = {0, 1, 7, 30};
constexpr qsizetype kMaxNameChars = 32;
// Order keys by button id: 0 is coins, 1 wins, 2 rounds. They name the buttons and go into the
// query.
const char* const kOrders[] = {"coins", "wins", "rounds"};

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  // Items are left without the editable flag, so cells can't be edited.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setTextAlignment(alignment);
  return item;
}

}  // namespace

LeaderboardPage::LeaderboardPage(ApiClient& api, QWidget* parent)
    : QWidget(parent),
      api_(api),
      orders_(new QButtonGroup(this)),
      daysChoice_(new QComboBox(this)),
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
  daysChoice_->setObjectName(QStringLiteral("days"));
  const QString spans[] = {tr("All time"), tr("Today"), tr("Last 7 days"), tr("Last 30 days")};
  for (int i = 0; i < 4; ++i) daysChoice_->addItem(spans[i], kDays[i]);
  buttons->addWidget(daysChoice_);
  // This matches the initial by_ of coins. The combo box starts on its first item, all time, which
  // matches days_ of 0.
  orders_->button(0)->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(table_, 1);
  layout->addWidget(note_);
  connect(orders_, &QButtonGroup::idClicked, this, [this](int id) { ShowBy(QLatin1String(kOrders[id])); });
  connect(daysChoice_, &QComboBox::activated, this, [this](int index) { ShowDays(daysChoice_->itemData(index).toInt()); });
  // Draws the empty table with its headers; no request is sent until ShowBy, ShowDays or Refresh
  // is called.
  Show();
}

void LeaderboardPage::ShowDays(int days) {
  // A value the combo box does not offer is ignored, so days_ stays 0, 1, 7 or 30.
  const int index = daysChoice_->findData(days);
  if (index < 0) return;
  days_ = days;
  daysChoice_->setCurrentIndex(index);
  Ask();
}

void LeaderboardPage::ShowBy(const QString& by) {
  int index = -1;
  for (int i = 0; i < 3; ++i)
    if (by == QLatin1String(kOrders[i])) index = i;
  // An order that matches none of the three keys is ignored.
  if (index < 0) return;
  by_ = by;
  orders_->button(index)->setChecked(true);
  Ask();
}

void LeaderboardPage::Ask() {
  // One question at a time; a choice made meanwhile is asked for when it is answered.
  if (busy_) {
    askAgain_ = true;
    return;
  }
  busy_ = true;
  askAgain_ = false;
  note_->setText(tr("Asking for the leaderboard..."));
  // The choice is captured so the answer is stored under what was asked, even if by_ or days_
  // change meanwhile.
  const QString by = by_;
  const int days = days_;
  const QString path = QStringLiteral("/api/leaderboard?by=%1&days=%2&limit=%3").arg(by).arg(days).arg(kShown);
  api_.Get(path, this, [this, by, days](const ApiAnswer& answer) {
    busy_ = false;
    // A newer choice was made while this answer was out, so this answer is dropped and the latest
    // by_ and days_ are asked for.
    if (askAgain_) {
      Ask();
      return;
    }
    // A 404 means the server offers no leaderboard; the previous entries stay as they were.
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
    // Checking is all or nothing: one bad entry, or more than kMaxEntries, discards the whole
    // answer and keeps the previous entries.
    bool wellFormed = list.isArray() && list.toArray().size() <= kMaxEntries;
    for (const QJsonValue& value : list.toArray()) {
      const QJsonValue name = value.toObject().value(QStringLiteral("nickname"));
      const QJsonValue figure = value.toObject().value(QStringLiteral("value"));
      const double number = figure.toDouble();
      // A value must be a whole number within ±1e15, so 12.5 or 2e16 fail and the cast to qint64
      // below is exact.
      if (!wellFormed || !name.isString() || !figure.isDouble() || number < -1e15 || number > 1e15 ||
          number != static_cast<double>(static_cast<qint64>(number))) {
        wellFormed = false;
        break;
      }
      // Nicknames are cut to 32 characters; places come from the order of the array, not from the
      // answer.
      entries << LeaderboardEntry{name.toString().left(kMaxNameChars), static_cast<qint64>(number)};
    }
    if (!wellFormed) {
      note_->setText(tr("The server answered something that is not a leaderboard."));
    } else {
      entries_ = entries;
      shownBy_ = by;
      shownDays_ = days;
      // An empty result reads differently for a span of days than for all time, and the note is
      // cleared when there are entries.
      note_->setText(entries_.isEmpty() ? (days > 0 ? tr("Nobody has played a round in these days yet.")
                                                    : tr("Nobody is on the leaderboard yet."))
                                        : QString());
      Show();
    }
    emit refreshed();
  });
}

void LeaderboardPage::Show() {
  // Over some days the figures are what those days' rounds added.
  const bool span = shownDays_ > 0;
  // The header follows shownBy_ and shownDays_: coins over 7 days reads "Coins won", and coins
  // over 0 days reads "Coins".
  const QString figure = shownBy_ == QStringLiteral("wins")     ? tr("Wins")
                         : shownBy_ == QStringLiteral("rounds") ? tr("Rounds played")
                         : span                                 ? tr("Coins won")
                                                                : tr("Coins");
  table_->setHorizontalHeaderLabels({tr("Place"), tr("Player"), figure});
  table_->setRowCount(static_cast<int>(entries_.size()));
  for (int row = 0; row < entries_.size(); ++row) {
    // The place is the row index plus one.
    table_->setItem(row, 0, Cell(QString::number(row + 1), Qt::AlignRight | Qt::AlignVCenter));
    table_->setItem(row, 1, Cell(entries_[row].nickname));
    table_->setItem(row, 2, Cell(QString::number(entries_[row].value), Qt::AlignRight | Qt::AlignVCenter));
  }
}

QString LeaderboardPage::note() const { return note_->text(); }

}  // namespace velmora::lobby
