// The HTTP lobby API. cpp-httplib answers on its own threads; they hash and
// check passwords themselves (that is slow on purpose) and hand everything
// that touches accounts and codes to the event loop.
//
// Which of <asio.hpp> and <httplib.h> comes first does not matter: asio's
// allocator choice is fixed for every file (see CMakeLists.txt).
#include "server/server.h"

#include <httplib.h>

#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "server/lobby_api/table_list.h"

namespace velmora::server {
namespace {

void answerError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

std::string stringField(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string Server::publicHost() const {
  if (!settings_.publicHost.empty()) return settings_.publicHost;
  const bool anyAddress = settings_.listenHost == "0.0.0.0" || settings_.listenHost == "::";
  return anyAddress ? std::string("127.0.0.1") : settings_.listenHost;
}

SeatAnswer Server::seatRequest(const std::string& account, const std::string& password, const std::string& address,
                               std::optional<int> table) {
  SeatAnswer answer = checkPassword(account, password, address);
  if (answer.status != 200) return answer;
  try {
    auto offered = onLoop<SeatAnswer>([this, account, table] {
      SeatAnswer offer = offerChosenTable(account, table);
      if (offer.status != 200) return offer;
      offer.code = issueCode(account);
      log("seat code issued for " + account + (table ? " at table " + std::to_string(*table) : std::string()));
      return offer;
    });
    if (!offered) return {503, "server busy", ""};
    return *offered;
  } catch (const std::exception&) {
    return {500, "account store failed", ""};
  }
}

SeatAnswer Server::checkPassword(const std::string& account, const std::string& password, const std::string& address) {
  if (account.rfind("bot-", 0) == 0)
    return {403, "names starting with 'bot-' belong to the server's bots; choose another name", ""};
  if (!isValidAccountName(account)) return {400, "account names are 1..16 letters, digits, '_' or '-'", ""};
  if (!isAcceptablePassword(password))
    return {400, "a password of " + std::to_string(kMinPasswordBytes) + ".." + std::to_string(kMaxPasswordBytes) +
                     " bytes is needed",
            ""};
  if (failedPasswords_.blocked(account, address, now_()))
    return {429, "too many wrong passwords; try again later", ""};
  try {
    auto stored = onLoop<std::optional<std::string>>([this, account] { return accounts_.passwordHash(account); });
    if (!stored) return {503, "server busy", ""};
    if (!*stored) {
      // A new account: this request's password becomes its password, unless
      // another request set one first.
      auto hash = hashPassword(password, settings_.cheapPasswordHashing);
      if (!hash) return {503, "server busy", ""};
      auto set = onLoop<bool>([this, account, h = *hash] {
        const bool won = accounts_.setPasswordIfNone(account, h);
        if (won) log("account " + account + " created with its password");
        return won;
      });
      if (!set) return {503, "server busy", ""};
      if (!*set) stored = onLoop<std::optional<std::string>>([this, account] { return accounts_.passwordHash(account); });
      if (!stored) return {503, "server busy", ""};
    }
    if (*stored && !passwordMatches(**stored, password)) {
      failedPasswords_.record(account, address, now_());
      asio::post(io_, [this, account, address] { logFrom(address, "wrong password for " + account + " from " + address); });
      return {403, "wrong password", ""};
    }
    return {200, "", ""};
  } catch (const std::exception&) {
    return {500, "account store failed", ""};
  }
}

void Server::startLobbyApi() {
  http_ = std::make_unique<httplib::Server>();
  http_->set_payload_max_length(4096);
  // A client that trickles its request in holds a worker only until one read
  // waits longer than the read time-out; the pool is large enough that a
  // handful of them never takes every worker.
  http_->set_read_timeout(std::chrono::milliseconds(settings_.httpReadTimeoutMs));
  http_->set_write_timeout(std::chrono::milliseconds(settings_.httpWriteTimeoutMs));
  http_->set_keep_alive_max_count(1);
  const auto workers = static_cast<std::size_t>(settings_.httpWorkers);
  http_->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  http_->Post("/api/seat", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string()) {
      answerError(res, 400, "expected {\"account\":\"name\",\"password\":\"secret\"}");
      return;
    }
    // An optional "table": N sits the player at that table of the table list.
    std::optional<int> table;
    if (body.contains("table")) {
      const auto& number = body["table"];
      if (!number.is_number_integer() || number.get<std::int64_t>() < 0 || number.get<std::int64_t>() > INT32_MAX) {
        answerError(res, 400, "\"table\" is a table's number from /api/tables");
        return;
      }
      table = static_cast<int>(number.get<std::int64_t>());
    }
    SeatAnswer answer =
        seatRequest(stringField(body, "account"), stringField(body, "password"), req.remote_addr, table);
    if (answer.status != 200) {
      answerError(res, answer.status, answer.error);
      return;
    }
    nlohmann::json reply{
        {"host", publicHost()}, {"port", gamePort_}, {"caption", settings_.caption}, {"code", answer.code}};
    res.set_content(reply.dump(), "application/json");
  });

  // The table list asks for no password: it names no account and shows
  // nothing a player at the table could not see from the lobby.
  http_->Get("/api/tables", [this](const httplib::Request&, httplib::Response& res) {
    auto list = onLoop<nlohmann::json>([this] { return describeTables(tables_, settings_.table); });
    if (!list) {
      answerError(res, 503, "server busy");
      return;
    }
    res.set_content(list->dump(), "application/json");
  });

  http_->Post("/api/watch", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    const bool wellFormed = !body.is_discarded() && body.is_object() && body.contains("account") &&
                            body["account"].is_string() && body.contains("table") &&
                            body["table"].is_number_integer() &&
                            (!body.contains("seat") || body["seat"].is_number_integer());
    if (!wellFormed) {
      answerError(res, 400, "expected {\"account\":\"name\",\"password\":\"secret\",\"table\":N[,\"seat\":1|2|4]}");
      return;
    }
    const auto table = body["table"].get<std::int64_t>();
    const auto seat = body.contains("seat") ? body["seat"].get<std::int64_t>() : 0;
    if (table < 0 || table > INT32_MAX || seat < 0 || seat > 4) {
      answerError(res, table < 0 || table > INT32_MAX ? 404 : 400, "no such table or seat");
      return;
    }
    SeatAnswer answer = watchRequest(stringField(body, "account"), stringField(body, "password"),
                                     static_cast<int>(table), static_cast<int>(seat), req.remote_addr);
    if (answer.status != 200) {
      answerError(res, answer.status, answer.error);
      return;
    }
    nlohmann::json reply{{"host", publicHost()}, {"port", gamePort_},     {"caption", settings_.caption},
                         {"code", answer.code},  {"table", answer.table}, {"seat", answer.seatMask}};
    res.set_content(reply.dump(), "application/json");
  });

  if (settings_.lobbyPort == 0) {
    int port = http_->bind_to_any_port(settings_.lobbyHost);
    if (port < 0) throw std::runtime_error("cannot bind the lobby API on " + settings_.lobbyHost);
    lobbyPort_ = static_cast<std::uint16_t>(port);
  } else {
    if (!http_->bind_to_port(settings_.lobbyHost, settings_.lobbyPort))
      throw std::runtime_error("cannot bind the lobby API on " + settings_.lobbyHost + ":" +
                               std::to_string(settings_.lobbyPort));
    lobbyPort_ = settings_.lobbyPort;
  }
  httpThread_ = std::thread([this] { http_->listen_after_bind(); });
  // A stop() that came before the listening loop runs would be missed and
  // leave the thread listening for ever: wait until it runs.
  for (int i = 0; i < 5000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace velmora::server
