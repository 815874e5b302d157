// The HTTP lobby API. cpp-httplib answers on its own threads; every request
// is handed to the event loop, which alone touches accounts and codes.
#include <httplib.h>

#include <future>
#include <thread>
#include <nlohmann/json.hpp>

#include "server/server.h"

namespace velmora::server {
namespace {

// Sets the status and a JSON body of the form {"error": message}, so every refusal from this route
// has the same shape.
void answerError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

}  // namespace

// Builds the httplib server with its one route, POST /api/seat, binds it, and starts the listening
// loop on httpThread_; bodies over 4096 bytes are refused by httplib before the handler runs.
void Server::startLobbyApi() {
  http_ = std::make_unique<httplib::Server>();
  http_->set_payload_max_length(4096);
  // Runs on one of httplib's threads: it checks the body here, then has the event loop issue the
  // code and waits for it.
  http_->Post("/api/seat", [this](const httplib::Request& req, httplib::Response& res) {
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("account") || !body["account"].is_string()) {
      answerError(res, 400, "expected {\"account\":\"name\"}");
      return;
    }
    const std::string account = body["account"].get<std::string>();
    if (!isValidAccountName(account)) {
      answerError(res, 400, "account names are 1..16 letters, digits, '_' or '-'");
      return;
    }
    // Held by a shared_ptr because the posted task owns a copy: if this handler gives up after 5
    // s, the task can still run later and set a value on a promise that still exists.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answer = promise->get_future();
    asio::post(io_, [this, account, promise] {
      try {
        promise->set_value(issueCode(account));
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    // An event loop that has not run the task within 5 s is answered with 503; the task stays
    // queued.
    if (answer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      answerError(res, 503, "server busy");
      return;
    }
    std::string code;
    // get() rethrows whatever issueCode threw on the loop, and that is answered as 500.
    try {
      code = answer.get();
    } catch (const std::exception&) {
      answerError(res, 500, "account store failed");
      return;
    }
    const bool anyAddress = settings_.listenHost == "0.0.0.0" || settings_.listenHost == "::";
    nlohmann::json reply{{"host", anyAddress ? std::string("127.0.0.1") : settings_.listenHost},
                         {"port", gamePort_},
                         {"caption", settings_.caption},
                         {"code", code}};
    res.set_content(reply.dump(), "application/json");
    // The log line is written from the event loop, not from this HTTP thread.
    asio::post(io_, [this, account] { log("seat code issued for " + account); });
  });

  // Port 0 lets the system pick a free port; the port actually bound is kept in lobbyPort_.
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
  // listen_after_bind blocks for as long as the server listens, so it gets its own thread.
  httpThread_ = std::thread([this] { http_->listen_after_bind(); });
  // A stop() that came before the listening loop runs would be missed and
  // leave the thread listening for ever: wait until it runs.
  for (int i = 0; i < 5000 && !http_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace velmora::server
