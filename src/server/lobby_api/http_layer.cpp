// The HTTP layer on Boost.Beast over Boost.Asio. The game server runs on
// standalone asio; the two live side by side in different namespaces, and
// this file is the only one that sees Boost: it runs its own io_context on
// its own thread and talks to the rest through plain requests and
// responses.
#include "server/lobby_api/http_layer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

#include <nlohmann/json.hpp>
#include <thread>
#include <unordered_map>

#include "server/lobby_api/worker_pool.h"

namespace velmora::server {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The read buffer never grows past this: the head and the body together
// are smaller, so a parser that wants more has been sent too much.
constexpr std::size_t kBufferSlack = 1024;
// After an early refusal, what the client still sends is read and dropped
// for this long (so that it sees the answer rather than a reset), then the
// connection closes whatever it does.
constexpr auto kLingerTime = std::chrono::seconds(1);
// The most the linger phase will read and throw away (1 MiB), whether or not kLingerTime has run
// out.
constexpr std::size_t kLingerBytes = 1 << 20;
// The pause before accepting again after a failed accept.
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

// Compares ASCII only: 'A'..'Z' are folded to lower case and every other byte must match exactly,
// so "Content-Type" equals "content-type".
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Returns the first header whose name matches without regard to case, or an empty view, so an
// absent header and an empty one look the same.
std::string_view HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equalNoCase(key, name)) return value;
  return {};
}

// Fills only the status and a JSON {"error": message} body; the content type stays the
// HttpResponse default.
HttpResponse httpError(int status, const std::string& message) {
  HttpResponse response;
  response.status = status;
  response.body = nlohmann::json{{"error", message}}.dump();
  return response;
}

// A second add for the same method and path replaces the earlier handler.
void HttpRoutes::add(std::string method, std::string path, HttpHandler handler) {
  routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

// Matches method and path exactly; the returned pointer points into routes_ and stays valid while
// no route is added.
const HttpHandler* HttpRoutes::find(std::string_view method, std::string_view path) const {
  auto it = routes_.find(std::pair<std::string, std::string>(method, path));
  return it == routes_.end() ? nullptr : &it->second;
}

// Scans every route for the path, whatever its method, so that dispatch can answer 405 instead of
// 404 when only the method is wrong.
bool HttpRoutes::knowsPath(std::string_view path) const {
  for (const auto& [key, handler] : routes_)
    if (key.second == path) return true;
  return false;
}

bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  auto address = net::ip::make_address(host, ec);
  if (ec) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).is_loopback();
  return address.is_loopback();
}

// One per listen() call: its acceptor, the timer that delays a retried accept, its own routes, and
// a TLS context that is null for plain HTTP.
struct Listener {
  explicit Listener(net::io_context& io) : acceptor(io), retry(io) {}
  tcp::acceptor acceptor;
  net::steady_timer retry;
  HttpRoutes routes;
  std::shared_ptr<net::ssl::context> tls;
};

// State shared by every listener and connection. io runs on the single thread started by start(),
// so perAddress and open need no lock.
struct HttpServer::Impl {
  Impl(HttpLimits l, Log lg) : limits(l), log(std::move(lg)) {}

  HttpLimits limits;
  Log log;
  HttpCounters counters;
  // Connections per address: touched on the HTTP thread only (and by the
  // connections' destructors once that thread has ended).
  std::unordered_map<std::string, int> perAddress;
  // Connections open across all listeners; it is copied into counters.open, which is the value
  // other threads read.
  int open = 0;
  // The concurrency hint of 1 matches the one thread that runs this context.
  net::io_context io{1};
  std::vector<std::unique_ptr<Listener>> listeners;
  std::unique_ptr<WorkerPool> pool;
  std::thread thread;
  bool started = false;
  bool stopped = false;

  void accept(Listener& listener);
  void admit(Listener& listener, tcp::socket socket);
  // Called from a connection's destructor. The address's entry is removed when its count reaches
  // zero, so the map holds only addresses with an open connection.
  void release(const std::string& address) {
    --open;
    counters.open.store(open, std::memory_order_relaxed);
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
  }
};

namespace {

// One connection carries one request. `Stream` is a beast::tcp_stream or
// an ssl_stream over one.
template <typename Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
 public:
  // The buffer's size limit is the largest head plus the largest body plus kBufferSlack, so a
  // buffer overflow can only mean an oversized request; the parser gets the exact head and body
  // limits.
  Connection(HttpServer::Impl& server, Listener& listener, Stream stream, std::string address)
      : server_(server),
        listener_(listener),
        stream_(std::move(stream)),
        address_(std::move(address)),
        buffer_(server.limits.maxHeadBytes + server.limits.maxBodyBytes + kBufferSlack) {
    parser_.header_limit(static_cast<std::uint32_t>(server.limits.maxHeadBytes));
    parser_.body_limit(server.limits.maxBodyBytes);
  }
  // The per-address slot is held for as long as the object lives; each pending operation keeps it
  // alive through the shared_from_this captures.
  ~Connection() { server_.release(address_); }

  // Must be called on a connection owned by a shared_ptr, since every handler captures
  // shared_from_this().
  void start() {
    // One deadline for the handshake, the head and the body together.
    lowest().expires_after(server_.limits.requestDeadline);
    if constexpr (kTls) {
      stream_.async_handshake(net::ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return self->failed(ec);
                                self->readHead();
                              });
    } else {
      readHead();
    }
  }

 private:
  // True for the ssl_stream instantiation, which chooses the handshake in start() and the shutdown
  // in finish().
  static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;

  // Deadlines and the socket belong to the tcp_stream, which lies under the TLS layer when there
  // is one.
  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

  void readHead() {
    bhttp::async_read_header(stream_, buffer_, parser_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec) return self->failed(ec);
                               self->onHead();
                             });
  }

  // Counts the header fields one by one and refuses more than maxHeaderLines with 431. A request
  // whose head says it has no body is already complete here and is dispatched at once.
  void onHead() {
    const auto& head = parser_.get();
    std::size_t lines = 0;
    for (auto it = head.begin(); it != head.end(); ++it) ++lines;
    if (lines > server_.limits.maxHeaderLines) {
      ++server_.counters.tooLarge;
      return refuse(431, "the request has more than " + std::to_string(server_.limits.maxHeaderLines) +
                             " header lines");
    }
    if (parser_.is_done()) return dispatch();
    bhttp::async_read(stream_, buffer_, parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->failed(ec);
      self->dispatch();
    });
  }

  // A request that could not be read: too large gets its status, a
  // malformed one 400, a slow one or a closed one nothing.
  void failed(beast::error_code ec) {
    // Maps read errors to answers: an overflow before the head is complete counts as an oversized
    // head (431), and one after it as an oversized body (413).
    if (ec == bhttp::error::header_limit ||
        (ec == bhttp::error::buffer_overflow && !parser_.is_header_done())) {
      ++server_.counters.tooLarge;
      return refuse(431, "the request head is larger than " + std::to_string(server_.limits.maxHeadBytes) +
                             " bytes");
    }
    if (ec == bhttp::error::body_limit || ec == bhttp::error::buffer_overflow) {
      ++server_.counters.tooLarge;
      return refuse(413, "the request body is larger than " + std::to_string(server_.limits.maxBodyBytes) +
                             " bytes");
    }
    if (ec == beast::error::timeout) {
      ++server_.counters.timedOut;
      return close();
    }
    // Any other error from the HTTP parser's category is a malformed request (400); end_of_stream
    // and partial_message mean the client closed the connection, which gets no answer.
    if (ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category() &&
        ec != bhttp::error::end_of_stream &&
        ec != bhttp::error::partial_message)
      return refuse(400, "malformed request");
    close();
  }

  // Marks the connection so that finish() reads away what the client is still sending before
  // closing.
  void refuse(int status, const std::string& why) {
    lingering_ = true;
    write(httpError(status, why));
  }

  // Splits the target at its first '?': "/api/me?x=1" gives the path "/api/me" and the query
  // "x=1". The headers are copied, the body is moved into the request, and routing uses the path
  // alone.
  void dispatch() {
    ++server_.counters.requests;
    auto& message = parser_.get();
    auto request = std::make_shared<HttpRequest>();
    request->method = std::string(message.method_string());
    const std::string_view target(message.target().data(), message.target().size());
    const auto question = target.find('?');
    request->path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request->query = std::string(target.substr(question + 1));
    request->remoteAddress = address_;
    for (const auto& field : message)
      request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request->body = std::move(message.body());

    const HttpHandler* handler = listener_.routes.find(request->method, request->path);
    if (!handler) {
      if (listener_.routes.knowsPath(request->path)) return write(httpError(405, "method not allowed"));
      return write(httpError(404, "no such resource"));
    }
    auto self = this->shared_from_this();
    // The worker hands its reference back with the answer: a connection is
    // only ever destroyed on the HTTP thread.
    const bool queued = server_.pool->tryPost([self, handler, request]() mutable {
      HttpResponse response;
      try {
        // A handler that throws a std::exception is answered as 500 and does not end the worker
        // thread.
        response = (*handler)(*request);
      } catch (const std::exception&) {
        response = httpError(500, "internal error");
      }
      auto& io = self->server_.io;
      // The answer is posted back to io, so that the write and the connection's destruction happen
      // on the HTTP thread.
      net::post(io, [self = std::move(self), response = std::move(response)] { self->write(response); });
    });
    if (!queued) {
      ++server_.counters.busy;
      HttpResponse busy = httpError(503, "server busy; try again shortly");
      busy.headers.emplace_back("Retry-After", "1");
      write(busy);
    }
  }

  // Builds the response (HTTP/1.1, Connection: close) and replaces the request deadline with
  // writeDeadline; the answer's own headers are set after the fixed ones, so they can override
  // them.
  void write(const HttpResponse& answer) {
    response_.version(11);
    response_.result(static_cast<unsigned>(answer.status));
    response_.set(bhttp::field::server, "velmora-server");
    response_.set(bhttp::field::content_type, answer.contentType);
    for (const auto& [name, value] : answer.headers) response_.set(name, value);
    response_.keep_alive(false);
    response_.body() = answer.body;
    response_.prepare_payload();
    lowest().expires_after(server_.limits.writeDeadline);
    bhttp::async_write(stream_, response_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->finish();
    });
  }

  // TLS sends its close_notify within kLingerTime. Plain TCP half-closes the sending side, then
  // closes unless the request was refused.
  void finish() {
    if constexpr (kTls) {
      lowest().expires_after(kLingerTime);
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->close(); });
    } else {
      beast::error_code ignored;
      lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
      if (!lingering_) return close();
      // The client may still be sending what we refused: read it away for a
      // moment so that our answer is not lost to a reset.
      lowest().expires_after(kLingerTime);
      drain();
    }
  }

  // Reads into scratch_ and discards it until an error (the deadline, or the client closing) or
  // until kLingerBytes have been read.
  void drain() {
    lowest().async_read_some(net::buffer(scratch_), [self = this->shared_from_this()](beast::error_code ec,
                                                                                       std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ >= kLingerBytes) return self->close();
      self->drain();
    });
  }

  // Errors from shutdown are ignored, since the peer may already be gone; the object itself goes
  // once its last handler returns.
  void close() {
    beast::error_code ignored;
    lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().close();
  }

  HttpServer::Impl& server_;
  Listener& listener_;
  Stream stream_;
  std::string address_;
  beast::flat_buffer buffer_;
  bhttp::request_parser<bhttp::string_body> parser_;
  bhttp::response<bhttp::string_body> response_;
  bool lingering_ = false;
  std::size_t drained_ = 0;
  std::array<char, 4096> scratch_{};
};

}  // namespace

// Each accepted socket re-arms the accept at once. operation_aborted, which closing the acceptor
// causes, ends the loop, and so does stopped.
void HttpServer::Impl::accept(Listener& listener) {
  listener.acceptor.async_accept([this, &listener](beast::error_code ec, tcp::socket socket) {
    if (stopped || ec == net::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors the next accept fails at once too: wait a little.
      log("http", "accepting an HTTP connection failed: " + ec.message() + "; trying again shortly");
      listener.retry.expires_after(kAcceptRetry);
      listener.retry.async_wait([this, &listener](beast::error_code e) {
        if (!e && !stopped) accept(listener);
      });
      return;
    }
    admit(listener, std::move(socket));
    accept(listener);
  });
}

// A socket whose peer cannot be read has already gone and is dropped. Both limits are checked
// before counting: with connectionsPerAddress 4, the fifth connection from one address is closed
// unanswered.
void HttpServer::Impl::admit(Listener& listener, tcp::socket socket) {
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  const std::string address = peer.address().to_string();
  int& fromThere = perAddress[address];
  if (fromThere >= limits.connectionsPerAddress || open >= limits.maxConnections) {
    // operator[] has just added a zero entry for a new address; it is removed so that refused
    // addresses do not stay in the map.
    if (fromThere == 0) perAddress.erase(address);
    ++counters.refusedConnections;
    log(address, "HTTP connection from " + address + " refused: too many connections");
    socket.close(ec);
    return;
  }
  ++fromThere;
  ++open;
  counters.open.store(open, std::memory_order_relaxed);
  // Turns off Nagle's delay, since each connection sends one response and then closes.
  socket.set_option(tcp::no_delay(true), ec);
  if (listener.tls) {
    auto connection = std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
        *this, listener, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *listener.tls),
        address);
    connection->start();
  } else {
    auto connection =
        std::make_shared<Connection<beast::tcp_stream>>(*this, listener, beast::tcp_stream(std::move(socket)), address);
    connection->start();
  }
}

// Listeners can be added with listen() before start(); nothing runs until then.
HttpServer::HttpServer(HttpLimits limits, Log log) : impl_(std::make_unique<Impl>(limits, std::move(log))) {}

// Stopping in the destructor ends the thread before impl_ and its connections are destroyed.
HttpServer::~HttpServer() { stop(); }

// Adds a listener and returns the port it bound, which is the system's choice when port is 0.
// Errors with the key, the certificate or the address throw std::runtime_error.
std::uint16_t HttpServer::listen(const std::string& host, std::uint16_t port, HttpRoutes routes,
                                 const std::optional<TlsFiles>& tls) {
  auto listener = std::make_unique<Listener>(impl_->io);
  listener->routes = std::move(routes);
  if (tls) {
    auto context = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
    context->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                         net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                         net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
    // Sets TLS 1.2 as the lowest version the context accepts, beside the no_* options above.
    SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
    boost::system::error_code ec;
    context->use_certificate_chain_file(tls->certificateFile, ec);
    if (ec) throw std::runtime_error("cannot use the certificate " + tls->certificateFile + ": " + ec.message());
    context->use_private_key_file(tls->keyFile, net::ssl::context::pem, ec);
    if (ec) throw std::runtime_error("cannot use the key " + tls->keyFile + ": " + ec.message());
    // Refuses a key that does not match the certificate's public key here, instead of at the first
    // handshake.
    if (SSL_CTX_check_private_key(context->native_handle()) != 1)
      throw std::runtime_error("the key " + tls->keyFile + " does not belong to the certificate " +
                               tls->certificateFile);
    listener->tls = std::move(context);
  }
  boost::system::error_code ec;
  const auto address = net::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("not an address: " + host);
  const tcp::endpoint endpoint(address, port);
  listener->acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restarted server bind while sockets from the previous run are still in
  // TIME_WAIT; each step runs only if the one before succeeded.
  if (!ec) listener->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) listener->acceptor.bind(endpoint, ec);
  if (!ec) listener->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  // Read back from the acceptor because a requested port of 0 is replaced by the real one.
  const auto bound = listener->acceptor.local_endpoint().port();
  impl_->listeners.push_back(std::move(listener));
  return bound;
}

// Runs only once. The worker pool is created before the first accept can lead to dispatch(), which
// uses it, and all accepts are armed before the thread runs io.
void HttpServer::start() {
  if (impl_->started) return;
  impl_->started = true;
  impl_->pool = std::make_unique<WorkerPool>(impl_->limits.workers, impl_->limits.queuedRequests);
  for (auto& listener : impl_->listeners) impl_->accept(*listener);
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

void HttpServer::stop() {
  if (!impl_ || impl_->stopped) return;
  // The loop ends first, so that from here on this thread alone touches the
  // connections; handlers still running finish (they are bounded by their
  // own waits) and their answers are dropped with the loop.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_->stopped = true;
  // Acceptors are closed only after the thread has been joined, so no accept handler can run
  // against a closed acceptor.
  for (auto& listener : impl_->listeners) {
    beast::error_code ignored;
    listener->acceptor.close(ignored);
  }
  // The pool is stopped last, after the loop its answers post to has already ended.
  if (impl_->pool) impl_->pool->stop();
}

// Returns a reference into impl_, valid for the HttpServer's lifetime.
const HttpCounters& HttpServer::counters() const { return impl_->counters; }

}  // namespace velmora::server
