// Creating an account (POST /api/account) and reading its profile
// (POST /api/me). A seat request never creates an account: orsetta's
// "create an account" comes here first.
#include <nlohmann/json.hpp>

#include "server/lobby_api/http_layer.h"
#include "server/server.h"

namespace velmora::server {
namespace {

// A field that is missing or is not a string reads as an empty string, which the name and password
// checks then judge.
std::string stringField(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// {"account","password"} or nothing.
std::optional<nlohmann::json> credentials(const HttpRequest& request) {
  // Only a string "account" is required here; the password goes through stringField, so a missing
  // one arrives as empty.
  auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string())
    return std::nullopt;
  return body;
}

constexpr const char* kExpected = "expected {\"account\":\"name\",\"password\":\"secret\"}";

}  // namespace

// Checks run from cheap to costly: the reserved prefix, the name, the password's length, whether
// the account exists, the per-address creation limit, the hash, and last the creation itself. An
// empty optional from the store means it did not answer (503), and a store exception means 500.
HttpResponse Server::accountRoute(const HttpRequest& request) {
  auto body = credentials(request);
  if (!body) return httpError(400, kExpected);
  const std::string account = stringField(*body, "account");
  const std::string password = stringField(*body, "password");
  // rfind with position 0 can only match at the start, so this is a prefix test: "bot-x" is
  // refused, "mybot-x" is not.
  if (account.rfind("bot-", 0) == 0)
    return httpError(403, "names starting with 'bot-' belong to the server's bots; choose another name");
  if (!isValidAccountName(account)) return httpError(400, "account names are 1..16 letters, digits, '_' or '-'");
  if (!isAcceptablePassword(password))
    return httpError(400, "a password of " + std::to_string(kMinPasswordBytes) + ".." +
                              std::to_string(kMaxPasswordBytes) + " bytes is needed");
  try {
    // An empty optional here means the store gave no answer, which is not the same as false (the
    // account is absent).
    auto exists = fromStore<bool>([account](AccountStore& s) { return s.find(account).has_value(); });
    if (!exists) return httpError(503, "server busy");
    if (*exists) return httpError(409, "the account " + account + " exists already");
    // Counted before the password is hashed: a refused creation costs
    // next to nothing.
    if (auto why = newAccounts_.take(request.remoteAddress, now_())) {
      ++sharedMetrics_.accountsRefused;
      // The log call is posted to the event loop, because this route does not run on it.
      asio::post(io_, [this, address = request.remoteAddress, account] {
        logFrom(address, "new account " + account + " from " + address + " refused: over the limit");
      });
      return httpError(429, *why);
    }
    // An empty result from hashPassword is answered as a busy server, as a silent store is.
    auto hash = hashPassword(password, settings_.cheapPasswordHashing);
    if (!hash) return httpError(503, "server busy");
    // Only the request whose hash lands on an account without one has
    // made it: another request (or server) that was first leaves it set.
    auto created = fromStore<bool>([account, h = *hash](AccountStore& s) {
      if (s.find(account)) return false;
      return s.setPasswordIfNone(account, h);
    });
    if (!created) return httpError(503, "server busy");
    if (!*created) return httpError(409, "the account " + account + " exists already");
    asio::post(io_, [this, account] { log("account " + account + " created"); });
    ++sharedMetrics_.accountsCreated;
    HttpResponse response;
    // 201 with only the account name, so the password is never echoed back.
    response.status = 201;
    response.body = nlohmann::json{{"account", account}}.dump();
    return response;
  } catch (const std::exception&) {
    return httpError(500, "account store failed");
  }
}

// Answers with the account's profile only after checkPassword returns 200; any other status is
// passed on with its own error text.
HttpResponse Server::meRoute(const HttpRequest& request) {
  auto body = credentials(request);
  if (!body) return httpError(400, kExpected);
  const std::string account = stringField(*body, "account");
  SeatAnswer checked = checkPassword(account, stringField(*body, "password"), request.remoteAddress);
  if (checked.status != 200) return httpError(checked.status, checked.error);
  try {
    auto found = fromStore<std::optional<Account>>([account](AccountStore& s) { return s.find(account); });
    if (!found) return httpError(503, "server busy");
    // An account that has vanished after the password check gets the same words as a wrong
    // password.
    if (!*found) return httpError(403, "wrong account or password");
    const Account& a = **found;
    HttpResponse response;
    response.body = nlohmann::json{{"account", a.name},   {"nickname", a.nickname}, {"coins", a.coins},
                                   {"level", a.level},    {"rounds", a.wins + a.losses}, {"wins", a.wins}}
                        .dump();
    return response;
  } catch (const std::exception&) {
    return httpError(500, "account store failed");
  }
}

}  // namespace velmora::server
