// GET /metrics and GET /healthz on their own address (--metrics HOST:PORT),
// served by the same HTTP layer as the lobby API. A scrape copies the
// loop's counters on the loop (a few hundred bytes) and writes the text on
// the HTTP worker; the health check asks the loop for an answer and opens
// the database in a transaction of its own, off the loop.
#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/lobby_api/http_layer.h"
#include "server/lobby_api/table_list.h"
#include "server/metrics/metrics.h"
#include "server/server.h"
#include "server/table/calling.h"

namespace velmora::server {

void Server::addMetricsListener() {
  HttpRoutes routes;
  routes.add("GET", "/metrics", [this](const HttpRequest& r) { return metricsRoute(r); });
  routes.add("GET", "/healthz", [this](const HttpRequest& r) { return healthRoute(r); });
  metricsPort_ = http_->listen(settings_.metricsHost, settings_.metricsPort, std::move(routes));
}

HttpResponse Server::metricsRoute(const HttpRequest&) {
  struct Scrape {
    LoopMetrics loop;
    GaugeSnapshot gauges;
  };
  auto scrape = onLoop<Scrape>([this] {
    Scrape s;
    s.loop = loopMetrics_;
    s.gauges.unauthenticated = unlogged_.size();
    for (const auto& [id, link] : links_) {
      if (link.connection == 0) continue;  // a held seat has no connection
      ++(link.spectator ? s.gauges.watching : s.gauges.playing);
    }
    // Every protocol is listed, with the tables where somebody sits.
    for (auto kind : {CallingKind::CallLandlord, CallingKind::ScoreBidding, CallingKind::BlindGrab})
      s.gauges.tablesByProtocol[std::string(callingName(kind))] = 0;
    for (const auto& table : tables_)
      if (table->occupiedCount() > 0)
        ++s.gauges.tablesByProtocol[std::string(callingName(callingKindOf(table->id(), settings_.table)))];
    return s;
  });
  if (!scrape) return httpError(503, "the game loop did not answer");
  const HttpCounters& counters = http_->counters();
  HttpSnapshot http;
  http.requests = counters.requests;
  http.refusedConnections = counters.refusedConnections;
  http.tooLarge = counters.tooLarge;
  http.timedOut = counters.timedOut;
  http.busy = counters.busy;
  http.open = counters.open;
  HttpResponse response;
  response.contentType = "text/plain; version=0.0.4; charset=utf-8";
  response.body = metricsText(scrape->loop, sharedMetrics_, scrape->gauges, http);
  return response;
}

HttpResponse Server::healthRoute(const HttpRequest&) {
  auto answered = onLoop<bool>([] { return true; }, std::chrono::seconds(1));
  if (!answered) return httpError(503, "the game loop does not answer");
  const auto database = (std::filesystem::path(settings_.dataDir) / "accounts.sqlite3").string();
  if (!databaseAnswers(database)) return httpError(503, "the database does not open a transaction");
  HttpResponse response;
  response.body = nlohmann::json{{"status", "ok"}}.dump();
  return response;
}

}  // namespace velmora::server
