/*
 * Talks to a running server over loopback: HTTP calls to the lobby for accounts and seat codes,
 * and a blocking TCP client for the game port. A seat code comes from creating the account and
 * then posting to /api/seat. login sends the account and the code in one packet and waits for the
 * command-18 reply. The client polls the socket, appends what read_some returns to a byte buffer,
 * cuts fixed-size packets from its front and keeps each one in history. A read error or end of
 * stream marks it closed.
 */
#include "test_client.h"

#include <httplib.h>
#include <poll.h>

#include <nlohmann/json.hpp>

#include "wire/text.h"

namespace velmora::testing {

Packet loginPacket(const std::string& account, const std::string& code) {
  Packet p = Packet::withCommand(18);
  // The account goes in the 16-byte field at 16, and the code goes in the 200-byte field at 32.
  wire::writeRawText(p, wire::Field{16, 16}, account);
  wire::writeRawText(p, wire::Field{32, 200}, code);
  return p;
}

std::string passwordOf(const std::string& account) { return "secret-of-" + account; }

SeatReply requestSeat(std::uint16_t lobbyPort, const std::string& body) {
  httplib::Client http("127.0.0.1", lobbyPort);
  http.set_connection_timeout(3);
  http.set_read_timeout(5);
  auto res = http.Post("/api/seat", body, "application/json");
  // A transport failure returns a value-initialized SeatReply.
  if (!res) return {};
  return {res->status, res->body};
}

SeatReply rawHttp(std::uint16_t port, const std::string& request, const std::string& from,
                  std::chrono::milliseconds timeout) {
  // One deadline covers the connect and every read, so a slow trickle of bytes cannot stretch the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  std::error_code ec;
  socket.open(asio::ip::tcp::v4(), ec);
  // Port 0 lets the system pick a port on the from address, so the server sees that source
  // address. Errors carry through ec, so a failed bind skips the connect and the write.
  socket.bind({asio::ip::make_address(from), 0}, ec);
  if (!ec) socket.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  if (!ec) asio::write(socket, asio::buffer(request), ec);
  if (ec) return {};
  std::string answer;
  char chunk[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{socket.native_handle(), POLLIN, 0};
    // A poll timeout or the deadline returns an empty reply. An answer therefore counts only once
    // the server closes the connection.
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
    const std::size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec || n == 0) break;
    answer.append(chunk, n);
  }
  // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody" (one request per connection: the
  // answer ends where the connection does).
  SeatReply reply;
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return {};
  // The status is read from characters 9 to 11: "HTTP/1.1 200 OK" gives "200".
  reply.status = std::atoi(answer.substr(9, 3).c_str());
  const auto end = answer.find("\r\n\r\n");
  // Without a blank line after the headers the body stays empty.
  if (end != std::string::npos) reply.body = answer.substr(end + 4);
  return reply;
}

SeatReply postJson(std::uint16_t port, const std::string& path, const std::string& body, const std::string& from) {
  return rawHttp(port,
                 "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                 from);
}

std::string seatCode(std::uint16_t lobbyPort, const std::string& account) {
  return seatCode(lobbyPort, account, passwordOf(account));
}

int createAccount(std::uint16_t lobbyPort, const std::string& account, const std::string& password) {
  return postJson(lobbyPort, "/api/account", nlohmann::json{{"account", account}, {"password", password}}.dump()).status;
}

std::string seatCode(std::uint16_t lobbyPort, const std::string& account, const std::string& password) {
  const int created = createAccount(lobbyPort, account, password);
  // 409 is accepted as well, so an account that already exists still goes on to ask for a seat.
  if (created != 201 && created != 409) return "";
  SeatReply reply = requestSeat(lobbyPort, nlohmann::json{{"account", account}, {"password", password}}.dump());
  if (reply.status != 200) return "";
  auto body = nlohmann::json::parse(reply.body, nullptr, false);
  // Parsing runs without exceptions; a discarded value or a missing code gives an empty string.
  if (body.is_discarded() || !body.contains("code")) return "";
  return body["code"].get<std::string>();
}

TestClient::TestClient(std::uint16_t port) : socket_(io_) {
  // This connect overload has no error_code, so it throws if the server is not listening.
  socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
}

void TestClient::send(const Packet& packet) {
  std::error_code ec;
  // Write errors are ignored; a failed send shows up only as a reply that never comes.
  asio::write(socket_, asio::buffer(packet.bytes), ec);
}

void TestClient::sendBytes(const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  asio::write(socket_, asio::buffer(bytes), ec);
}

bool TestClient::fill(std::chrono::milliseconds timeout) {
  if (closed_) return false;
  pollfd fd{socket_.native_handle(), POLLIN, 0};
  // A poll timeout returns false without marking the client closed. Only a read error or zero
  // bytes set closed_.
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  std::uint8_t chunk[4096];
  std::error_code ec;
  std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
  if (ec || n == 0) {
    closed_ = true;
    return false;
  }
  buffer_.insert(buffer_.end(), chunk, chunk + n);
  return true;
}

std::optional<Packet> TestClient::receive(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reads until at least one whole packet is buffered. Surplus bytes stay for the next call.
  while (buffer_.size() < wire::kPacketSize) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !fill(left)) return std::nullopt;
  }
  Packet p = Packet::fromBytes(std::span(buffer_.data(), wire::kPacketSize));
  buffer_.erase(buffer_.begin(), buffer_.begin() + wire::kPacketSize);
  history.push_back(p);
  return p;
}

std::optional<Packet> TestClient::waitFor(std::uint8_t command, const std::function<bool(const Packet&)>& accept,
                                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto p = receive(left);
    if (!p) return std::nullopt;
    // Packets of other commands are taken off the buffer and dropped, though history still keeps
    // them.
    if (p->command() == command && (!accept || accept(*p))) return p;
  }
}

bool TestClient::waitForClose(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!fill(left) && !closed_) return false;
    // Anything received while waiting for the close is thrown away.
    buffer_.clear();
  }
  return true;
}

std::optional<Packet> TestClient::login(std::uint16_t lobbyPort, const std::string& account) {
  std::string code = seatCode(lobbyPort, account);
  if (code.empty()) return std::nullopt;
  send(loginPacket(account, code));
  // Returns the first command-18 packet without checking whether the login was accepted.
  return waitFor(18);
}

void TestClient::close() {
  std::error_code ec;
  // Errors from shutdown and close are ignored. closed_ makes later fill calls return false at
  // once.
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  closed_ = true;
}

}  // namespace velmora::testing
