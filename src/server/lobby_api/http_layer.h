// The server's HTTP layer: the lobby API, and the metrics beside it. One
// thread runs an event loop of its own that accepts, reads and writes every
// connection; a waiting connection costs a little memory, never a thread.
// A request is read whole under strict limits (head, header lines, body,
// one deadline for all of it) and only then handed to a small pool of
// worker threads that run the synchronous route handlers, which may block
// (password hashing, an answer from the game's event loop).
//
// Nothing of the networking library shows here: routes see plain requests
// and answer plain responses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::server {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target up to its '?'
  std::string query;   // what follows the '?', if anything
  std::string body;
  std::string remoteAddress;
  std::vector<std::pair<std::string, std::string>> headers;
  // The first header of that name (without case), or "".
  std::string_view header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // extra ones, e.g. Retry-After
};

// {"error": message} with the status: every refusal of the lobby API.
HttpResponse httpError(int status, const std::string& message);

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Method and path to handler. A route is one line:
//   routes.add("POST", "/api/seat", [this](const HttpRequest& r) { return ...; });
class HttpRoutes {
 public:
  void add(std::string method, std::string path, HttpHandler handler);
  const HttpHandler* find(std::string_view method, std::string_view path) const;
  bool knowsPath(std::string_view path) const;

 private:
  std::map<std::pair<std::string, std::string>, HttpHandler, std::less<>> routes_;
};

struct HttpLimits {
  std::size_t maxHeadBytes = 8192;   // request line and headers -> 431
  std::size_t maxHeaderLines = 64;   // -> 431
  std::size_t maxBodyBytes = 4096;   // counted before it is buffered, chunked or not -> 413
  std::chrono::milliseconds requestDeadline{5000};  // the whole request, head and body
  std::chrono::milliseconds writeDeadline{5000};    // the answer
  int connectionsPerAddress = 32;    // beyond it a new connection is closed at once
  int maxConnections = 1024;         // in all
  int workers = 16;                  // threads running the handlers
  int queuedRequests = 64;           // complete requests waiting for a worker; beyond it 503
};

struct TlsFiles {
  std::string certificateFile;  // PEM, the chain
  std::string keyFile;          // PEM
};

// Counts for the metrics; read from any thread.
struct HttpCounters {
  std::atomic<std::uint64_t> requests{0};           // handed to a route (or answered 404)
  std::atomic<std::uint64_t> refusedConnections{0};  // over the per-address or total cap
  std::atomic<std::uint64_t> tooLarge{0};           // answered 431 or 413
  std::atomic<std::uint64_t> timedOut{0};           // closed at the request deadline
  std::atomic<std::uint64_t> busy{0};               // answered 503: every worker taken
  std::atomic<std::int64_t> open{0};                // connections open now
};

class HttpServer {
 public:
  // `log(address, line)` is called from the HTTP thread.
  using Log = std::function<void(const std::string& address, const std::string& line)>;
  HttpServer(HttpLimits limits, Log log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds HOST:PORT (port 0: any free one) and serves `routes` there; with
  // `tls`, HTTPS only (TLS 1.2 or newer). Call before start(). Returns the
  // bound port; throws std::runtime_error when it cannot bind or read the
  // certificate or key.
  std::uint16_t listen(const std::string& host, std::uint16_t port, HttpRoutes routes,
                       const std::optional<TlsFiles>& tls = std::nullopt);
  void start();
  // Closes every listener and connection and joins the threads; handlers
  // that are running finish first.
  void stop();

  const HttpCounters& counters() const;

  struct Impl;  // in http_layer.cpp

 private:
  std::unique_ptr<Impl> impl_;
};

// True for 127.0.0.0/8, ::1 and the IPv4-mapped loopback addresses.
bool isLoopbackHost(const std::string& host);

}  // namespace velmora::server
