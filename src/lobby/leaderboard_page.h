#pragma once
// The leaderboard: nicknames and figures ordered by coins, wins or rounds
// played (GET /api/leaderboard?by=...), answered with
// {"by": ORDER, "entries": [{"nickname", "value"}, ...]}.

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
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
  void Refresh() { ShowBy(by_); }

  QString by() const { return by_; }
  QList<LeaderboardEntry> entries() const { return entries_; }
  QString note() const;

 signals:
  void unavailable();
  void available();
  void refreshed();

 private:
  void Show();

  ApiClient& api_;
  QButtonGroup* orders_;
  QTableWidget* table_;
  QLabel* note_;
  QString by_ = QStringLiteral("coins");
  QList<LeaderboardEntry> entries_;
  bool busy_ = false;
};

}  // namespace velmora::lobby
