// The kept rounds in SQLite: `rounds` holds each round's record (packed,
// a BLOB; the JSON text of earlier servers' rounds stays as it was) and the
// accounts of its people, `round_players` one row per person's seat, keyed
// by account and round, for the "my rounds" list and the leaderboard, so
// that neither has to open a record.
#include <sqlite3.h>

#include <stdexcept>

#include "server/store/sqlite/sqlite_statement.h"
#include "server/store/sqlite/sqlite_store.h"

namespace velmora::server {
namespace {

using Use = SqliteStatement;

}  // namespace

// Inside the caller's transaction.
std::int64_t SqliteAccountStore::insertRound(const RoundRow& round) {
  {
    // NULLIF stores NULL rather than an empty string when every seat is a bot.
    Use s(prepared("INSERT INTO rounds(settled_at, protocol, abandoned, record, players) "
                   "VALUES(?, ?, ?, ?, NULLIF(?, ''))"));
    // The record is bound without a copy; round outlives this block, whose step runs before the
    // reset.
    s.bind(1, round.settledAt).bind(2, round.protocol).bind(3, std::int64_t{round.abandoned}).bindBytes(4, round.record);
    s.bind(5, roundPlayers(round));
    s.step();
  }
  // Read right after the rounds insert, before any other insert can change it.
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  // The seats are fixed at three. Bots get no row, matching the players column.
  for (int seat = 0; seat < 3; ++seat) {
    const RoundSeatRow& r = round.seats[seat];
    if (r.bot) continue;
    // The other two seats' nicknames are stored on the row, so "my rounds" needs no other seat
    // rows.
    const auto others = otherNicknames(round, seat);
    Use s(prepared("INSERT INTO round_players(account, round_id, seat, role, coins_delta, won, abandoned, other1, "
                   "other2) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    s.bind(1, r.account).bind(2, id).bind(3, std::int64_t{seat}).bind(4, r.role).bind(5, r.coinsDelta);
    s.bind(6, std::int64_t{r.won}).bind(7, std::int64_t{round.abandoned}).bind(8, others[0]).bind(9, others[1]);
    s.step();
  }
  return id;
}

// This runs in its own transaction. If BEGIN IMMEDIATE fails, for instance when the database stays
// locked past the busy timeout, nothing is kept and nothing is answered.
std::optional<std::int64_t> SqliteAccountStore::keepAbandonedRound(const RoundRow& round) {
  try {
    Use(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  try {
    // A copy, so the caller's row is left as it was while abandoned is forced on.
    RoundRow abandoned = round;
    abandoned.abandoned = true;
    const std::int64_t id = insertRound(abandoned);
    Use(prepared("COMMIT")).step();
    return id;
  } catch (const std::exception&) {
    // A plain exec whose own failure is ignored, since the answer is already nothing.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
}

// Pages newest first by round id. Passing the smallest id of one page as before fetches the next;
// for example, before 500 with limit 20 gives the 20 newest ids below 500.
std::vector<RoundListEntry> SqliteAccountStore::roundsOf(const std::string& account, std::int64_t before, int limit) {
  std::vector<RoundListEntry> list;
  Use s(prepared("SELECT p.round_id, x.settled_at, x.protocol, p.abandoned, p.role, p.coins_delta, p.other1, p.other2 "
                 "FROM round_players p JOIN rounds x ON x.id = p.round_id "
                 "WHERE p.account = ? AND p.round_id < ? ORDER BY p.round_id DESC LIMIT ?"));
  // A before of zero or less means start from the newest round.
  s.bind(1, account).bind(2, before > 0 ? before : INT64_MAX).bind(3, std::int64_t{limit});
  while (s.step()) {
    RoundListEntry e;
    e.id = s.integer(0);
    e.settledAt = s.integer(1);
    e.protocol = s.text(2);
    e.abandoned = s.integer(3) != 0;
    e.role = s.text(4);
    e.coinsDelta = s.integer(5);
    e.others = {s.text(6), s.text(7)};
    list.push_back(std::move(e));
  }
  return list;
}

// A missing round answers nothing. seated is true only when the account had a non-bot seat in it;
// bots have no seat rows.
std::optional<StoredRound> SqliteAccountStore::round(std::int64_t id, const std::string& account) {
  StoredRound stored;
  {
    Use s(prepared("SELECT record FROM rounds WHERE id = ?"));
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    // bytes() reads packed BLOBs and older JSON text alike.
    stored.record = s.bytes(0);
  }
  Use s(prepared("SELECT 1 FROM round_players WHERE account = ? AND round_id = ? LIMIT 1"));
  s.bind(1, account).bind(2, id);
  stored.seated = s.step();
  return stored;
}

std::vector<LeaderEntry> SqliteAccountStore::leaderboard(LeaderOrder order, int days, int limit, std::int64_t now) {
  std::vector<LeaderEntry> entries;
  // With no window, the totals come from the accounts' own counters, bots left out.
  if (days <= 0) {
    // The third order ranks by rounds played, that is wins plus losses.
    const char* value = order == LeaderOrder::Coins ? "coins" : order == LeaderOrder::Wins ? "wins" : "wins + losses";
    Use s(prepared(std::string("SELECT nickname, ") + value +
                   " AS v FROM accounts WHERE bot = 0 ORDER BY v DESC, name LIMIT ?"));
    s.bind(1, std::int64_t{limit});
    while (s.step()) entries.push_back({s.text(0), s.integer(1)});
    return entries;
  }
  // Stays 0 when there are no rounds.
  std::int64_t lastId = 0;
  {
    Use s(prepared("SELECT COALESCE(MAX(id), 0) FROM rounds"));
    s.step();
    lastId = s.integer(0);
  }
  // The cut is now minus days × 86400 seconds; for example, days 7 at now 1,000,000 gives 395,200.
  // The lookup answers the settled_at of the first round at or after an id, or INT64_MAX past the
  // end, relying on ids growing with time.
  const std::int64_t firstId = firstRoundSince(now - std::int64_t{days} * 86400, lastId, [&](std::int64_t from) {
    Use s(prepared("SELECT settled_at FROM rounds WHERE id >= ? ORDER BY id LIMIT 1"));
    s.bind(1, from);
    return s.step() ? s.integer(0) : INT64_MAX;
  });
  // COUNT(*) counts seat rows. Abandoned rounds are left out by the WHERE below.
  const char* value = order == LeaderOrder::Coins ? "SUM(r.coins_delta)"
                      : order == LeaderOrder::Wins ? "SUM(r.won)"
                                                   : "COUNT(*)";
  // Account by account, each one's rounds from the first of the window on:
  // a range of the seat table's key each.
  Use s(prepared(std::string("SELECT a.nickname, ") + value +
                 " AS v FROM accounts a CROSS JOIN round_players r ON r.account = a.name AND r.round_id >= ? "
                 "WHERE a.bot = 0 AND r.abandoned = 0 GROUP BY a.name ORDER BY v DESC, lower(a.name) LIMIT ?"));
  s.bind(1, firstId).bind(2, std::int64_t{limit});
  while (s.step()) entries.push_back({s.text(0), s.integer(1)});
  return entries;
}

// The oldest rounds by id, up to the first one settled at the cut or later.
int SqliteAccountStore::pruneRounds(std::int64_t olderThan, int batch) {
  // If the write lock cannot be taken, nothing is pruned and 0 is answered.
  try {
    Use(prepared("BEGIN IMMEDIATE")).step();
  } catch (const std::exception&) {
    return 0;
  }
  try {
    int deleted = 0;
    std::int64_t lastId = 0;
    std::vector<std::pair<std::int64_t, std::string>> gone;
    {
      // Reads at most batch of the oldest rounds and stops at the first one settled at the cut or
      // later, even if older rounds follow it.
      Use s(prepared("SELECT id, settled_at, players FROM rounds ORDER BY id LIMIT ?"));
      s.bind(1, std::int64_t{batch});
      while (s.step() && s.integer(1) < olderThan) {
        lastId = s.integer(0);
        gone.emplace_back(lastId, s.text(2));
        ++deleted;
      }
    }
    // Seat rows are keyed by account first, so each is deleted by the accounts listed in the
    // round's players column.
    for (const auto& [id, players] : gone)
      for (const std::string& account : splitRoundPlayers(players)) {
        Use s(prepared("DELETE FROM round_players WHERE account = ? AND round_id = ?"));
        s.bind(1, account).bind(2, id).step();
      }
    if (deleted > 0) {
      // One range delete removes every round up to the last old one found.
      Use s(prepared("DELETE FROM rounds WHERE id <= ?"));
      s.bind(1, lastId).step();
    }
    Use(prepared("COMMIT")).step();
    // The count of rounds removed; 0 when none are older than the cut or when the transaction
    // failed.
    return deleted;
  } catch (const std::exception&) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return 0;
  }
}

}  // namespace velmora::server
