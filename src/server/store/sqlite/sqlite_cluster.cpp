// Several servers over one store, in SQLite: a SQLite file serves one
// server, so this is the same bookkeeping with one row, kept so that both
// stores behave alike (and the tests can run the cluster's rules on either).
#include <sqlite3.h>

#include <stdexcept>

#include "server/store/sqlite/sqlite_statement.h"
#include "server/store/sqlite/sqlite_store.h"

namespace velmora::server {
namespace {

using Use = SqliteStatement;

// The database's clock as whole Unix seconds, spliced into the SQL text. Each query's text
// therefore stays fixed, and prepared() keeps one cached statement for it.
constexpr const char* kNow = "CAST(strftime('%s','now') AS INTEGER)";

}  // namespace

// Upserts this server's row with a fresh heartbeat, then answers every server that is not draining
// and was heard from within freshSeconds, ordered by name. This server is among them unless it is
// draining itself. For example, with freshSeconds 30 at time 1000, rows with heartbeat_at of 970
// or more count.
std::vector<ServerEntry> SqliteAccountStore::heartbeat(const ServerEntry& self, int freshSeconds) {
  {
    // The block ends this statement's use, so it is reset before the listing query runs.
    Use s(prepared(std::string("INSERT INTO servers(name, host, port, tables, table_list, draining, heartbeat_at) "
                               "VALUES(?, ?, ?, ?, ?, ?, ") + kNow + ") ON CONFLICT(name) DO UPDATE SET "
                   "host = excluded.host, port = excluded.port, tables = excluded.tables, "
                   "table_list = excluded.table_list, draining = excluded.draining, "
                   "heartbeat_at = excluded.heartbeat_at"));
    // The integer fields are widened because bind takes only strings and 64-bit integers.
    s.bind(1, self.name).bind(2, self.host).bind(3, std::int64_t{self.port}).bind(4, std::int64_t{self.tables});
    s.bind(5, self.tableList).bind(6, std::int64_t{self.draining ? 1 : 0}).step();
  }
  std::vector<ServerEntry> live;
  Use s(prepared(std::string("SELECT name, host, port, tables, table_list FROM servers WHERE draining = 0 AND "
                             "heartbeat_at >= ") + kNow + " - ? ORDER BY name"));
  s.bind(1, std::int64_t{freshSeconds});
  while (s.step())
    live.push_back({s.text(0), s.text(1), static_cast<int>(s.integer(2)), static_cast<int>(s.integer(3)), s.text(4),
                    false});
  return live;
}

// Writes the account's one code, replacing any earlier one. The code expires lifetimeSeconds from
// now. The NOT EXISTS guard refuses only a server whose row says it is draining; a server with no
// row still gets the code. RETURNING yields a row only when something was written, so the first
// step tells whether the code was kept.
bool SqliteAccountStore::putLoginCode(const std::string& account, const std::string& codeHash,
                                      const std::string& server, int table, int lifetimeSeconds) {
  Use s(prepared(std::string("INSERT INTO login_codes(account, code_hash, server, table_index, expires_at) "
                             "SELECT ?1, ?2, ?3, ?4, ") + kNow + " + ?5 "
                 "WHERE NOT EXISTS (SELECT 1 FROM servers WHERE name = ?3 AND draining <> 0) "
                 "ON CONFLICT(account) DO UPDATE SET "
                 "code_hash = excluded.code_hash, server = excluded.server, table_index = excluded.table_index, "
                 "expires_at = excluded.expires_at RETURNING 1"));
  s.bind(1, account).bind(2, codeHash).bind(3, server).bind(4, std::int64_t{table});
  s.bind(5, std::int64_t{lifetimeSeconds});
  const bool kept = s.step();
  // Steps until done so the statement finishes before its reset.
  while (kept && s.step()) {
  }
  return kept;
}

void SqliteAccountStore::dropLoginCode(const std::string& account) {
  Use(prepared("DELETE FROM login_codes WHERE account = ?")).bind(1, account).step();
}

// Takes a code at most once: the matching row is deleted and its table index answered. A wrong
// hash, another server's code or an expired one leaves the row and answers nothing. Expiry is
// inclusive, so a code with expires_at 1000 still works at second 1000.
std::optional<int> SqliteAccountStore::takeLoginCode(const std::string& account, const std::string& codeHash,
                                                     const std::string& server) {
  Use s(prepared(std::string("DELETE FROM login_codes WHERE account = ? AND code_hash = ? AND server = ? AND "
                             "expires_at >= ") + kNow + " RETURNING table_index"));
  s.bind(1, account).bind(2, codeHash).bind(3, server);
  if (!s.step()) return std::nullopt;
  const int table = static_cast<int>(s.integer(0));
  while (s.step()) {
  }
  return table;
}

// A new account is seated at once. An existing seat moves only when this server already holds it,
// or when its holder has no fresh heartbeat. For example, a holder last heard at 900, checked at
// 1000 with freshSeconds 30, is stale because 900 < 970. RETURNING gives no row when the update's
// WHERE refuses, so false means another live server holds the account.
bool SqliteAccountStore::claimSeat(const std::string& account, const std::string& server, int freshSeconds) {
  Use s(prepared(std::string("INSERT INTO seated(account, server, since) VALUES(?, ?, ") + kNow +
                 ") ON CONFLICT(account) DO UPDATE SET server = excluded.server, since = excluded.since "
                 "WHERE seated.server = excluded.server OR NOT EXISTS (SELECT 1 FROM servers v WHERE "
                 "v.name = seated.server AND v.heartbeat_at >= " + kNow + " - ?) RETURNING server"));
  s.bind(1, account).bind(2, server).bind(3, std::int64_t{freshSeconds});
  const bool claimed = s.step();
  while (claimed && s.step()) {
  }
  return claimed;
}

// Matching the server as well means a late release cannot free a seat another server has claimed
// since.
void SqliteAccountStore::releaseSeat(const std::string& account, const std::string& server) {
  Use(prepared("DELETE FROM seated WHERE account = ? AND server = ?")).bind(1, account).bind(2, server).step();
}

// Frees every seat this server holds.
void SqliteAccountStore::releaseSeats(const std::string& server) {
  Use(prepared("DELETE FROM seated WHERE server = ?")).bind(1, server).step();
}

}  // namespace velmora::server
