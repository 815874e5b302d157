// The HTTP lobby API: its routes on the server's HTTP layer (http_layer.h).
// The handlers run on the layer's worker threads; they hash and check
// passwords themselves (that is slow on purpose), wait on the database
// worker for the accounts, and hand everything that touches codes and
// tables to the event loop.
#include "server/server.h"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include "server/lobby_api/http_layer.h"
#include "server/lobby_api/table_list.h"
#include "server/options.h"
#include "server/table/seat_coins.h"

namespace velmora::server {
namespace {

HttpResponse jsonReply(const nlohmann::json& body) {
  HttpResponse response;
  response.body = body.dump();
  return response;
}

std::string stringField(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// While the server shuts down it seats nobody: the player may come back
// once it has restarted.
HttpResponse goingDown(int retryAfterSeconds) {
  HttpResponse response = httpError(503, "the server is going down for maintenance; try again later");
  response.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
  return response;
}

}  // namespace

std::string Server::publicHost() const {
  if (!settings_.publicHost.empty()) return settings_.publicHost;
  const bool anyAddress = settings_.listenHost == "0.0.0.0" || settings_.listenHost == "::";
  return anyAddress ? std::string("127.0.0.1") : settings_.listenHost;
}

SeatAnswer Server::seatRequest(const std::string& account, const std::string& password, const std::string& address,
                               std::optional<int> table, std::optional<std::string> server) {
  SeatAnswer answer = checkPassword(account, password, address);
  if (answer.status != 200) return answer;
  try {
    auto found = fromStore<std::optional<Account>>([account](AccountStore& s) { return s.find(account); });
    if (!found) return {503, "server busy", ""};
    if (!*found) return {403, "wrong account or password", ""};
    if (auto broke = lacksCoinsToSit(**found, settings_.table.minimumCoins)) return {403, *broke, ""};
    // A seat at another server sharing the store: its code waits in the
    // database for that server, and this server's code is replaced.
    auto elsewhere = onLoop<std::optional<SeatAnswer>>([this, account, table, server] {
      auto answer = chooseOtherServer(server, table);
      if (answer && answer->status == 200) {
        issueCode(account);
        chosenTables_.erase(account);
      }
      return answer;
    });
    if (!elsewhere) return {503, "server busy", ""};
    if (*elsewhere) {
      SeatAnswer answer = std::move(**elsewhere);
      if (answer.status != 200) return answer;
      answer.code = randomCode();
      switch (shareCode(account, answer.code, answer.server, answer.table)) {
        case CodeShared::kNoAnswer:
          return {503, "server busy", ""};
        case CodeShared::kServerDrains:
          // Named by the player: say so. Chosen here: a table of this server instead.
          if (server) return {503, "server " + answer.server + " is shutting down", ""};
          break;
        case CodeShared::kKept:
          asio::post(io_, [this, account, answer] {
            log("seat code issued for " + account + " at server " + answer.server +
                (answer.table >= 0 ? " table " + std::to_string(answer.table) : std::string()));
          });
          return answer;
      }
    }
    auto offered = onLoop<SeatAnswer>([this, account, table] {
      SeatAnswer offer = offerChosenTable(account, table);
      if (offer.status != 200) return offer;
      offer.code = issueCode(account);
      log("seat code issued for " + account + (table ? " at table " + std::to_string(*table) : std::string()));
      return offer;
    });
    if (!offered) return {503, "server busy", ""};
    if (offered->status == 200 &&
        shareCode(account, offered->code, settings_.serverName, table.value_or(-1)) != CodeShared::kKept)
      return {503, "server busy", ""};
    return *offered;
  } catch (const std::exception&) {
    return {500, "account store failed", ""};
  }
}

SeatAnswer Server::checkPassword(const std::string& account, const std::string& password, const std::string& address) {
  if (isReservedAccountName(account))
    return {403, "names starting with 'bot-' belong to the server's bots; choose another name", ""};
  if (!isValidAccountName(account)) return {400, "account names are 1..16 letters, digits, '_' or '-'", ""};
  if (!isAcceptablePassword(password))
    return {400, "a password of " + std::to_string(kMinPasswordBytes) + ".." + std::to_string(kMaxPasswordBytes) +
                     " bytes is needed",
            ""};
  if (failedPasswords_.blocked(account, address, now_()))
    return {429, "too many wrong passwords; try again later", ""};
  try {
    struct Stored {
      bool exists = false;
      std::optional<std::string> hash;
    };
    auto lookUp = [account](AccountStore& s) {
      if (!s.find(account)) return Stored{};
      return Stored{true, s.passwordHash(account)};
    };
    auto stored = fromStore<Stored>(lookUp);
    if (!stored) return {503, "server busy", ""};
    if (!stored->exists) {
      // No such account: answered exactly like a wrong password, after as
      // much work, so that the answer does not tell which names exist.
      passwordMatches(decoyHash(), password);
      failedPasswords_.record(account, address, now_());
      ++sharedMetrics_.passwordFailures;
      asio::post(io_, [this, account, address] { logFrom(address, "no account " + account + " (from " + address + ")"); });
      return {403, "wrong account or password", ""};
    }
    if (!stored->hash) {
      // An account from before passwords: this request's password becomes
      // its password, unless another request set one first.
      auto hash = hashPassword(password, settings_.cheapPasswordHashing);
      if (!hash) return {503, "server busy", ""};
      auto set = fromStore<bool>([account, h = *hash](AccountStore& s) { return s.setPasswordIfNone(account, h); });
      if (!set) return {503, "server busy", ""};
      if (*set) asio::post(io_, [this, account] { log("account " + account + " takes its first password"); });
      if (!*set) stored = fromStore<Stored>(lookUp);
      if (!stored) return {503, "server busy", ""};
    }
    if (stored->hash && !passwordMatches(*stored->hash, password)) {
      failedPasswords_.record(account, address, now_());
      ++sharedMetrics_.passwordFailures;
      asio::post(io_, [this, account, address] { logFrom(address, "wrong password for " + account + " from " + address); });
      return {403, "wrong account or password", ""};
    }
    return {200, "", ""};
  } catch (const std::exception&) {
    return {500, "account store failed", ""};
  }
}

const std::string& Server::decoyHash() {
  // A hash of a password nobody has, checked against for unknown accounts.
  std::call_once(decoyOnce_, [this] {
    std::string secret(32, 'x');
    if (getrandom(secret.data(), secret.size(), 0) != static_cast<ssize_t>(secret.size()))
      secret = std::to_string(SteadyClock::now().time_since_epoch().count());
    decoyHash_ = hashPassword(secret, settings_.cheapPasswordHashing).value_or(std::string());
  });
  return decoyHash_;
}

HttpResponse Server::seatRoute(const HttpRequest& request) {
  if (draining()) return goingDown(settings_.drainSeconds + 10);
  auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string())
    return httpError(400, "expected {\"account\":\"name\",\"password\":\"secret\"}");
  // An optional "table": N sits the player at that table of the table list.
  std::optional<int> table;
  if (body.contains("table")) {
    const auto& number = body["table"];
    if (!number.is_number_integer() || number.get<std::int64_t>() < 0 || number.get<std::int64_t>() > INT32_MAX)
      return httpError(400, "\"table\" is a table's number from /api/tables");
    table = static_cast<int>(number.get<std::int64_t>());
  }
  // An optional "server": NAME, a server of the list (with several servers).
  std::optional<std::string> server;
  if (body.contains("server")) {
    if (!body["server"].is_string() || !isValidServerName(body["server"].get<std::string>()))
      return httpError(400, "\"server\" is a server's name from /api/tables");
    server = body["server"].get<std::string>();
  }
  SeatAnswer answer =
      seatRequest(stringField(body, "account"), stringField(body, "password"), request.remoteAddress, table, server);
  if (answer.status != 200) return httpError(answer.status, answer.error);
  if (!answer.host.empty())
    return jsonReply({{"host", answer.host}, {"port", answer.port}, {"caption", settings_.caption},
                      {"code", answer.code}, {"server", answer.server}});
  return jsonReply({{"host", publicHost()}, {"port", gamePort_}, {"caption", settings_.caption}, {"code", answer.code},
                    {"server", settings_.serverName}});
}

// The table list asks for no password: it names no account and shows
// nothing a player at the table could not see from the lobby.
HttpResponse Server::tablesRoute(const HttpRequest&) {
  auto list = onLoop<nlohmann::json>([this] { return everyTable(); });
  if (!list) return httpError(503, "server busy");
  return jsonReply(*list);
}

HttpResponse Server::watchRoute(const HttpRequest& request) {
  if (draining()) return goingDown(settings_.drainSeconds + 10);
  auto body = nlohmann::json::parse(request.body, nullptr, false);
  const bool wellFormed = !body.is_discarded() && body.is_object() && body.contains("account") &&
                          body["account"].is_string() && body.contains("table") && body["table"].is_number_integer() &&
                          (!body.contains("seat") || body["seat"].is_number_integer());
  if (!wellFormed)
    return httpError(400, "expected {\"account\":\"name\",\"password\":\"secret\",\"table\":N[,\"seat\":1|2|4]}");
  const auto table = body["table"].get<std::int64_t>();
  if (table < 0 || table > INT32_MAX) return httpError(404, "no such table");
  std::int64_t seat = 0;  // none asked for: the server chooses
  if (body.contains("seat")) {
    seat = body["seat"].get<std::int64_t>();
    if (seat != 1 && seat != 2 && seat != 4) return httpError(400, "\"seat\" is the watched seat's mask: 1, 2 or 4");
  }
  // Table numbers repeat across servers, and a watcher is let in only by the
  // server that holds the table: another's table is not this server's same number.
  if (body.contains("server") && (!body["server"].is_string() || body["server"].get<std::string>() != settings_.serverName))
    return httpError(404, "that table is at another server; ask that server to watch it");
  SeatAnswer answer = watchRequest(stringField(body, "account"), stringField(body, "password"), static_cast<int>(table),
                                   static_cast<int>(seat), request.remoteAddress);
  if (answer.status != 200) return httpError(answer.status, answer.error);
  return jsonReply({{"host", publicHost()},
                    {"port", gamePort_},
                    {"caption", settings_.caption},
                    {"code", answer.code},
                    {"table", answer.table},
                    {"seat", answer.seatMask}});
}

std::optional<std::string> lobbyTransportProblem(const ServerSettings& settings) {
  if (settings.lobbyTlsCert.empty() != settings.lobbyTlsKey.empty())
    return std::string("--lobby-tls-cert and --lobby-tls-key go together");
  if (settings.lobbyTlsCert.empty() && !settings.lobbyInsecure && !isLoopbackHost(settings.lobbyHost))
    return "the lobby API would carry passwords in clear on " + settings.lobbyHost +
           ", which is not a loopback address: give it --lobby-tls-cert and --lobby-tls-key (HTTPS), or "
           "--lobby-insecure to allow plain HTTP there";
  return std::nullopt;
}

HttpLimits Server::httpLimits() const {
  HttpLimits limits;
  limits.requestDeadline = std::chrono::milliseconds(settings_.httpRequestMs);
  limits.writeDeadline = std::chrono::milliseconds(settings_.httpWriteMs);
  limits.connectionsPerAddress = settings_.httpConnectionsPerAddress;
  limits.maxConnections = settings_.httpConnections;
  limits.workers = settings_.httpWorkers;
  limits.queuedRequests = settings_.httpQueuedRequests;
  return limits;
}

void Server::startLobbyApi() {
  // Lines about a peer go through the loop's per-address limiter.
  http_ = std::make_unique<HttpServer>(httpLimits(), [this](const std::string& address, const std::string& line) {
    asio::post(io_, [this, address, line] { logFrom(address, line); });
  });
  // One line per route; the handlers run on the HTTP layer's workers.
  HttpRoutes routes;
  routes.add("POST", "/api/seat", [this](const HttpRequest& r) { return seatRoute(r); });
  routes.add("GET", "/api/tables", [this](const HttpRequest& r) { return tablesRoute(r); });
  routes.add("POST", "/api/watch", [this](const HttpRequest& r) { return watchRoute(r); });
  routes.add("POST", "/api/account", [this](const HttpRequest& r) { return accountRoute(r); });
  routes.add("POST", "/api/me", [this](const HttpRequest& r) { return meRoute(r); });
  addRoundRoutes(routes);
  if (auto problem = lobbyTransportProblem(settings_)) throw std::runtime_error(*problem);
  std::optional<TlsFiles> tls;
  if (!settings_.lobbyTlsCert.empty()) tls = TlsFiles{settings_.lobbyTlsCert, settings_.lobbyTlsKey};
  else if (!isLoopbackHost(settings_.lobbyHost))
    log("warning: the lobby API serves plain HTTP on " + settings_.lobbyHost +
        " (--lobby-insecure): passwords cross the network in clear; give it --lobby-tls-cert and --lobby-tls-key");
  lobbyPort_ = http_->listen(settings_.lobbyHost, settings_.lobbyPort, std::move(routes), tls);
  lobbyScheme_ = tls ? "https" : "http";
  if (settings_.metricsEnabled) addMetricsListener();
  http_->start();
}

}  // namespace velmora::server
