#pragma once
// The server's tables in orsetta's window: one row per table with its
// calling protocol, the seats taken and whether a round runs, a button that
// asks the server again, and the two choices a row offers: sit at that table
// or watch it.

#include <QList>
#include <QWidget>

#include "lobby/table_list_client.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace velmora::lobby {

class TablePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TablePanel(QWidget* parent = nullptr);

  // Asks the lobby API at host:port for its tables.
  void Refresh(const QString& apiHost, int apiPort);
  // Whether the player may go to a table now (no table client is playing).
  void SetChoosingAllowed(bool allowed);
  void SelectTable(int number);

  QList<TableInfo> tables() const { return tables_; }
  // The chosen row's table number, or -1.
  int chosenTable() const;
  QString note() const;
  bool sitEnabled() const;
  bool watchEnabled() const;

  // "Call the landlord", "Score bidding", "Blind grab and doubling".
  static QString CallingText(const QString& calling);

 signals:
  void refreshRequested();
  void sitRequested(int table);
  void watchRequested(int table);
  void refreshed();

 private:
  void Show(const QList<TableInfo>& tables);
  void UpdateButtons();

  TableListClient* client_;
  QTableWidget* table_;
  QPushButton* refresh_;
  QPushButton* sit_;
  QPushButton* watch_;
  QLabel* note_;
  QList<TableInfo> tables_;
  bool choosingAllowed_ = true;
};

}  // namespace velmora::lobby
