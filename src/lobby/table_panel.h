#pragma once
// The server's tables in orsetta's window: one row per table with its
// calling protocol, the bots' level, who sits there and whether a round
// runs; two choices narrow the list to a protocol and a level; a button asks
// the server again, and the chosen row offers sit and watch.

#include <QList>
#include <QWidget>

#include "lobby/table_list_client.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace velmora::lobby {

class ApiClient;

class TablePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TablePanel(ApiClient& api, QWidget* parent = nullptr);

  // Asks the lobby API for its tables.
  void Refresh();
  // Whether the player may go to a table now (no table client is playing).
  void SetChoosingAllowed(bool allowed);
  void SelectTable(int number);
  // Narrows the list: a protocol ("call", "bid", "grab") and a bot level
  // ("easy", "normal", "hard"); empty for any.
  void SetFilter(const QString& calling, const QString& level);
  // The first listed table the filter lets through where a player may sit
  // now, or -1; -2 when no filter is set (any table will do).
  // With several servers, *server names the one that table is at.
  int FirstOpenTable(QString* server = nullptr) const;
  bool filtered() const;

  QList<TableInfo> tables() const { return tables_; }
  // The chosen row's table number, or -1.
  int chosenTable() const;
  // The chosen row's server (empty from a single server or with no row).
  QString chosenServer() const;
  QString note() const;
  bool sitEnabled() const;
  bool watchEnabled() const;

  // The protocol and the level in the player's words.
  static QString CallingText(const QString& calling);
  static QString LevelText(const QString& level);
  static QString SeatsText(const TableInfo& table);

 signals:
  void refreshRequested();
  void sitRequested(int table, const QString& server);
  void watchRequested(int table, const QString& server);
  void refreshed();

 private:
  void Show(const QList<TableInfo>& tables);
  void ApplyFilter();
  bool Passes(const TableInfo& table) const;
  int chosenRow() const;  // -1 when none
  void UpdateButtons();

  TableListClient* client_;
  QComboBox* calling_;
  QComboBox* level_;
  QTableWidget* table_;
  QPushButton* refresh_;
  QPushButton* sit_;
  QPushButton* watch_;
  QLabel* note_;
  QList<TableInfo> tables_;
  bool choosingAllowed_ = true;
};

}  // namespace velmora::lobby
