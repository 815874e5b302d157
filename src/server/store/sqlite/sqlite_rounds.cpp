// The kept rounds in SQLite: `rounds` holds each round's record (packed,
// a BLOB; the JSON text of earlier servers' rounds stays as it was),
// `round_seats` one row per seat for the "my rounds" list and the
// leaderboard, so neither has to open a record.
#include <sqlite3.h>

#include <stdexcept>

#include "server/store/sqlite/sqlite_statement.h"
#include "server/store/sqlite/sqlite_store.h"

namespace velmora::server {
namespace {

using Use = SqliteStatement;

}  // namespace

// Inside the caller's transaction. `roundKey` is the settlement's round id
// (none for an abandoned round).
std::int64_t SqliteAccountStore::insertRound(const RoundRow& round, const std::string& roundKey) {
  {
    Use s(prepared("INSERT INTO rounds(settled_at, protocol, abandoned, record, round_key) "
                   "VALUES(?, ?, ?, ?, NULLIF(?, ''))"));
    s.bind(1, round.settledAt).bind(2, round.protocol).bind(3, std::int64_t{round.abandoned}).bindBytes(4, round.record);
    s.bind(5, roundKey);
    s.step();
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  for (int seat = 0; seat < 3; ++seat) {
    const RoundSeatRow& r = round.seats[seat];
    Use s(prepared("INSERT INTO round_seats(round_id, seat, account, nickname, bot, role, coins_delta, won, "
                   "abandoned, settled_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    s.bind(1, id).bind(2, std::int64_t{seat}).bind(3, r.account).bind(4, r.nickname).bind(5, std::int64_t{r.bot});
    s.bind(6, r.role).bind(7, r.coinsDelta).bind(8, std::int64_t{r.won}).bind(9, std::int64_t{round.abandoned});
    s.bind(10, round.settledAt);
    s.step();
  }
  return id;
}

std::optional<std::int64_t> SqliteAccountStore::keepAbandonedRound(const RoundRow& round) {
  try {
    Use(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  try {
    RoundRow abandoned = round;
    abandoned.abandoned = true;
    const std::int64_t id = insertRound(abandoned, {});
    Use(prepared("COMMIT")).step();
    return id;
  } catch (const std::exception&) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
}

std::vector<RoundListEntry> SqliteAccountStore::roundsOf(const std::string& account, std::int64_t before, int limit) {
  std::vector<RoundListEntry> list;
  std::vector<std::int64_t> ownSeats;
  {
    Use s(prepared("SELECT r.round_id, r.settled_at, x.protocol, r.abandoned, r.role, r.coins_delta, r.seat "
                   "FROM round_seats r JOIN rounds x ON x.id = r.round_id "
                   "WHERE r.account = ? COLLATE NOCASE AND r.round_id < ? ORDER BY r.round_id DESC LIMIT ?"));
    s.bind(1, account).bind(2, before > 0 ? before : INT64_MAX).bind(3, std::int64_t{limit});
    while (s.step()) {
      RoundListEntry e;
      e.id = s.integer(0);
      e.settledAt = s.integer(1);
      e.protocol = s.text(2);
      e.abandoned = s.integer(3) != 0;
      e.role = s.text(4);
      e.coinsDelta = s.integer(5);
      ownSeats.push_back(s.integer(6));
      list.push_back(std::move(e));
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    RoundListEntry& e = list[i];
    Use s(prepared("SELECT nickname FROM round_seats WHERE round_id = ? AND seat <> ? ORDER BY seat"));
    s.bind(1, e.id).bind(2, ownSeats[i]);
    for (int k = 0; k < 2 && s.step(); ++k) e.others[k] = s.text(0);
  }
  return list;
}

std::optional<StoredRound> SqliteAccountStore::round(std::int64_t id) {
  StoredRound stored;
  {
    Use s(prepared("SELECT record FROM rounds WHERE id = ?"));
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    stored.record = s.bytes(0);
  }
  Use s(prepared("SELECT seat, account FROM round_seats WHERE round_id = ?"));
  s.bind(1, id);
  while (s.step()) {
    const auto seat = s.integer(0);
    if (seat >= 0 && seat < 3) stored.accounts[static_cast<std::size_t>(seat)] = s.text(1);
  }
  return stored;
}

std::vector<LeaderEntry> SqliteAccountStore::leaderboard(LeaderOrder order, int days, int limit, std::int64_t now) {
  std::string sql;
  if (days > 0) {
    const char* value = order == LeaderOrder::Coins ? "SUM(r.coins_delta)"
                        : order == LeaderOrder::Wins ? "SUM(r.won)"
                                                     : "COUNT(*)";
    // The nickname the account has now, else the one it played under.
    sql = std::string("SELECT COALESCE(a.nickname, MAX(r.nickname)), ") + value +
          " AS v FROM round_seats r LEFT JOIN accounts a ON a.name = r.account COLLATE NOCASE "
          "WHERE r.bot = 0 AND r.abandoned = 0 AND r.settled_at >= ? GROUP BY lower(r.account) ORDER BY v DESC, "
          "lower(r.account) LIMIT ?";
  } else {
    const char* value = order == LeaderOrder::Coins ? "coins" : order == LeaderOrder::Wins ? "wins" : "wins + losses";
    sql = std::string("SELECT nickname, ") + value + " AS v FROM accounts WHERE bot = 0 AND ? >= 0 "
          "ORDER BY v DESC, name LIMIT ?";
  }
  std::vector<LeaderEntry> entries;
  Use s(prepared(sql));
  s.bind(1, days > 0 ? now - std::int64_t{days} * 86400 : 0).bind(2, std::int64_t{limit});
  while (s.step()) entries.push_back({s.text(0), s.integer(1)});
  return entries;
}

int SqliteAccountStore::pruneRounds(std::int64_t olderThan, int batch) {
  try {
    Use(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return 0;
  }
  try {
    {
      Use s(prepared("DELETE FROM round_seats WHERE round_id IN "
                     "(SELECT id FROM rounds WHERE settled_at < ? ORDER BY id LIMIT ?)"));
      s.bind(1, olderThan).bind(2, std::int64_t{batch}).step();
    }
    int deleted = 0;
    {
      Use s(prepared("DELETE FROM rounds WHERE id IN (SELECT id FROM rounds WHERE settled_at < ? ORDER BY id LIMIT ?)"));
      s.bind(1, olderThan).bind(2, std::int64_t{batch}).step();
      deleted = sqlite3_changes(db_);
    }
    Use(prepared("COMMIT")).step();
    return deleted;
  } catch (const std::exception&) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return 0;
  }
}

}  // namespace velmora::server
