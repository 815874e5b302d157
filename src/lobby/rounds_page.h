#pragma once
// "My rounds": the rounds the signed-in player sat at, newest first (POST
// /api/rounds), each with its date, protocol, role and result; the chosen
// one can be replayed on the table (POST /api/round, then velmora --replay
// on a temporary copy of the record) or saved as a .json file.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QJsonObject;
class QLabel;
class QProcess;
class QPushButton;
class QTableWidget;
class QTemporaryDir;

namespace velmora::lobby {

class ApiClient;
struct ApiAnswer;

struct RoundEntry {
  qint64 id = 0;
  qint64 settledAt = 0;  // Unix seconds
  QString protocol;      // "call", "bid", "grab"
  QString role;          // "landlord", "farmer"
  qint64 coinsDelta = 0;
  QStringList others;    // the other two players' nicknames
  bool abandoned = false;  // given up or cut short: no coins moved
};

class RoundsPage : public QWidget {
  Q_OBJECT

 public:
  RoundsPage(ApiClient& api, QString velmoraProgram, QWidget* parent = nullptr);
  ~RoundsPage() override;

  void SetCredentials(const QString& account, const QString& password);
  void Refresh();
  void SelectRound(qint64 id);
  // Fetches the chosen round and starts the table on it.
  void ReplayChosen();
  // Fetches the chosen round and writes it to `path`; an empty path asks for one.
  void SaveChosen(const QString& path = {});

  QList<RoundEntry> rounds() const { return rounds_; }
  QString note() const;
  bool busy() const { return busy_; }
  // Where the last replay's record was written.
  QString lastReplayFile() const { return lastReplayFile_; }
  // The arguments the last replay was started with.
  QStringList lastReplayArguments() const { return lastReplayArguments_; }

  static QString RoleText(const QString& role);
  static QString ResultText(const RoundEntry& round);
  // The seat `account` sat at in a round's record, or -1.
  static int SeatOf(const QJsonObject& record, const QString& account);

 signals:
  // The server has no rounds page (404): the page hides itself from the tabs.
  void unavailable();
  void available();
  void replayStarted();
  void saved(const QString& path);
  void refreshed();

 private:
  void Load(qint64 before);
  void Show();
  void FetchChosen(std::function<void(const QJsonObject& record, qint64 id)> then);
  qint64 chosenId() const;
  void SetNote(const QString& text);
  void UpdateButtons();

  ApiClient& api_;
  QString velmora_;
  QString account_;
  QString password_;
  QTableWidget* table_;
  QPushButton* refresh_;
  QPushButton* older_;
  QPushButton* replay_;
  QPushButton* save_;
  QLabel* note_;
  QList<RoundEntry> rounds_;
  bool busy_ = false;
  bool more_ = false;
  QTemporaryDir* replayDir_;
  QProcess* replay_process_;
  QString lastReplayFile_;
  QStringList lastReplayArguments_;
};

}  // namespace velmora::lobby
