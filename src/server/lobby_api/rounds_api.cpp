// The kept rounds in the lobby API: an account's own rounds, one round's
// whole record (only to an account that sat at it) and the leaderboard
// (nicknames only, no bots), cached a few seconds so a busy lobby asks the
// store for it seldom.
#include <ctime>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "server/lobby_api/http_layer.h"
#include "server/table/round_packing.h"
#include "server/server.h"

namespace velmora::server {
namespace {

// Also the page size when limit is absent.
constexpr int kMaxRoundsPage = 100;
constexpr int kMaxLeaders = 100;
constexpr int kDefaultLeaders = 10;  // as "limit" says when absent
// How long a stored leaderboard answer is served again without asking the store.
constexpr std::chrono::seconds kLeaderboardFresh{5};

HttpResponse reply(const std::string& body) {
  HttpResponse r;
  r.body = body;
  return r;
}

// An absent or non-string field gives an empty string, so a missing password reaches checkPassword
// as empty.
std::string text(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An optional whole number field within [low, high]; false when present and not.
bool integer(const nlohmann::json& body, const char* name, std::int64_t low, std::int64_t high,
             std::int64_t& value) {
  auto it = body.find(name);
  // When the field is absent, value keeps the caller's default and the field counts as valid.
  if (it == body.end()) return true;
  if (!it->is_number_integer()) return false;
  // An unsigned value above INT64_MAX, such as 2^63, is refused here, before reading it as int64
  // would change its value.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
  value = it->get<std::int64_t>();
  return value >= low && value <= high;
}

// name=value pairs of a query string; a repeated name keeps its first value.
std::map<std::string, std::string> queryFields(const std::string& query) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  // Stops once 16 distinct names are kept; a trailing '&' gives an empty pair, which is skipped.
  while (at <= query.size() && fields.size() < 16) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const std::size_t eq = pair.find('=');
    // emplace leaves an existing name alone; a pair without '=' becomes a name with an empty
    // value, so "a&b=2" gives {a:"", b:"2"}.
    if (!pair.empty()) fields.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    at = end + 1;
  }
  return fields;
}

// A small decimal; nothing for anything else.
std::optional<int> number(const std::string& v, int low, int high) {
  // At most six digits keep n under 1,000,000, so it cannot overflow; signs and spaces are
  // refused, and "07" gives 7.
  if (v.empty() || v.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

}  // namespace

// Answers are keyed by the query's by/days/limit; the mutex guards the map across handlers running
// at once.
struct Server::LeaderboardCache {
  struct Entry {
    std::chrono::steady_clock::time_point at;
    std::string body;
  };
  std::mutex mutex;
  std::map<std::string, Entry> answers;
};

void Server::addRoundRoutes(HttpRoutes& routes) {
  leaderboardCache_ = std::make_shared<LeaderboardCache>();

  routes.add("POST", "/api/rounds", [this](const HttpRequest& req) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    // limit defaults to the page cap; before stays 0 when absent, and a before that is given must
    // be at least 1.
    std::int64_t before = 0, limit = kMaxRoundsPage;
    if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string() ||
        !integer(body, "before", 1, INT64_MAX, before) || !integer(body, "limit", 1, kMaxRoundsPage, limit))
      return httpError(400, "expected {\"account\":\"name\",\"password\":\"secret\"[,\"before\":ID][,\"limit\":1..100]}");
    const std::string account = text(body, "account");
    // The password is checked before any store access; its status and error are passed on as they
    // are.
    SeatAnswer check = checkPassword(account, text(body, "password"), req.remoteAddress);
    if (check.status != 200) return httpError(check.status, check.error);
    std::optional<std::vector<RoundListEntry>> list;
    try {
      list = fromStore<std::vector<RoundListEntry>>([account, before, limit](AccountStore& s) {
        return s.roundsOf(account, before, static_cast<int>(limit));
      });
    } catch (const std::exception&) {
      return httpError(500, "account store failed");
    }
    if (!list) return httpError(503, "server busy");
    nlohmann::json rounds = nlohmann::json::array();
    for (const auto& e : *list) {
      nlohmann::json line{{"id", e.id},     {"settled_at", e.settledAt},   {"protocol", e.protocol},
                          {"role", e.role}, {"coins_delta", e.coinsDelta}, {"others", {e.others[0], e.others[1]}}};
      // abandoned appears only when true.
      if (e.abandoned) line["abandoned"] = true;
      rounds.push_back(std::move(line));
    }
    return reply(nlohmann::json{{"rounds", std::move(rounds)}}.dump());
  });

  routes.add("POST", "/api/round", [this](const HttpRequest& req) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    std::int64_t id = 0;
    // contains is checked first because integer() accepts an absent field.
    if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string() ||
        !body.contains("id") || !integer(body, "id", 1, INT64_MAX, id))
      return httpError(400, "expected {\"account\":\"name\",\"password\":\"secret\",\"id\":ID}");
    const std::string account = text(body, "account");
    SeatAnswer check = checkPassword(account, text(body, "password"), req.remoteAddress);
    if (check.status != 200) return httpError(check.status, check.error);
    // An empty outer optional means no answer from the store (503); an empty inner one means no
    // such round (404).
    std::optional<std::optional<StoredRound>> stored;
    try {
      stored = fromStore<std::optional<StoredRound>>([id, account](AccountStore& s) { return s.round(id, account); });
    } catch (const std::exception&) {
      return httpError(500, "account store failed");
    }
    if (!stored) return httpError(503, "server busy");
    if (!*stored) return httpError(404, "no such round");
    // seated comes from the store's lookup for this account.
    if (!(*stored)->seated) return httpError(403, "only the players of a round may see its record");
    const auto document = roundRecordDocument((*stored)->record);
    if (!document) return httpError(500, "the round's record is damaged");
    // ordered_json keeps the record's key order after the leading id; a record key named id
    // replaces it.
    auto record = nlohmann::ordered_json::parse(*document, nullptr, false);
    if (record.is_discarded() || !record.is_object()) return httpError(500, "the round's record is damaged");
    nlohmann::ordered_json answer{{"id", id}};
    for (auto& [key, value] : record.items()) answer[key] = std::move(value);
    return reply(answer.dump());
  });

  routes.add("GET", "/api/leaderboard", [this](const HttpRequest& req) {
    auto fields = queryFields(req.query);
    auto field = [&](const char* name, const char* otherwise) {
      auto it = fields.find(name);
      return it == fields.end() ? std::string(otherwise) : it->second;
    };
    const std::string by = field("by", "coins");
    const auto days = number(field("days", "0"), 0, 36500);
    // Defaults when absent: by coins, days 0, limit 10.
    const auto limit = number(field("limit", std::to_string(kDefaultLeaders).c_str()), 1, kMaxLeaders);
    if ((by != "coins" && by != "wins" && by != "rounds") || !days || !limit)
      return httpError(400, "expected ?by=coins|wins|rounds[&days=N][&limit=1..100]");
    const LeaderOrder order = by == "wins" ? LeaderOrder::Wins : by == "rounds" ? LeaderOrder::Rounds : LeaderOrder::Coins;
    // For example "wins/7/20"; the key space stays bounded by 3 orders, 36501 day counts and 100
    // limits.
    const std::string key = by + "/" + std::to_string(*days) + "/" + std::to_string(*limit);
    // A copy of the shared pointer keeps the cache alive for the rest of this handler.
    auto cache = leaderboardCache_;
    {
      // The lock is released before the store call, so two requests that miss at the same time
      // both ask the store, and the later write wins.
      std::lock_guard lock(cache->mutex);
      auto it = cache->answers.find(key);
      if (it != cache->answers.end() && std::chrono::steady_clock::now() - it->second.at < kLeaderboardFresh)
        return reply(it->second.body);
    }
    std::optional<std::vector<LeaderEntry>> entries;
    try {
      entries = fromStore<std::vector<LeaderEntry>>([order, d = *days, l = *limit](AccountStore& s) {
        // Wall-clock seconds go to the store for the days window; freshness uses the steady clock.
        return s.leaderboard(order, d, l, static_cast<std::int64_t>(std::time(nullptr)));
      });
    } catch (const std::exception&) {
      return httpError(500, "account store failed");
    }
    if (!entries) return httpError(503, "server busy");
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : *entries) list.push_back({{"nickname", e.nickname}, {"value", e.value}});
    // limit is not echoed in the answer.
    std::string answer = nlohmann::json{{"by", by}, {"days", *days}, {"entries", std::move(list)}}.dump();
    {
      std::lock_guard lock(cache->mutex);
      // Entries are overwritten, never removed.
      cache->answers[key] = {std::chrono::steady_clock::now(), answer};
    }
    return reply(answer);
  });
}

}  // namespace velmora::server
