#pragma once
// The leaderboard: nicknames and figures ordered by coins, wins or rounds
// played, over all time or the last few days (GET
// /api/leaderboard?by=...&days=...&limit=...), answered with
// {"by": ORDER, "days": N, "entries": [{"nickname", "value"}, ...]}.

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QTableWidget;

namespace velmora::lobby {

class ApiClient;

struct LeaderboardEntry {
  QString nickname;
  qint64 value = 0;
};

class LeaderboardPage : public QWidget {
  Q_OBJECT

 public:
  explicit LeaderboardPage(ApiClient& api, QWidget* parent = nullptr);

  // "coins", "wins" or "rounds".
  void ShowBy(const QString& by);
  // 0 for all time, else the last `days` days; offered: 0, 1, 7, 30.
  void ShowDays(int days);
  void Refresh() { ShowBy(by_); }

  // What is asked for now; the entries are those of shownBy() and shownDays().
  QString by() const { return by_; }
  int days() const { return days_; }
  QString shownBy() const { return shownBy_; }
  int shownDays() const { return shownDays_; }
  QList<LeaderboardEntry> entries() const { return entries_; }
  QString note() const;

 signals:
  void unavailable();
  void available();
  void refreshed();

 private:
  void Ask();
  void Show();

  ApiClient& api_;
  QButtonGroup* orders_;
  QComboBox* daysChoice_;
  QTableWidget* table_;
  QLabel* note_;
  QString by_ = QStringLiteral("coins");
  int days_ = 0;
  QString shownBy_ = QStringLiteral("coins");
  int shownDays_ = 0;
  QList<LeaderboardEntry> entries_;
  bool busy_ = false;
  bool askAgain_ = false;  // the choice changed while a question was out
};

}  // namespace velmora::lobby
