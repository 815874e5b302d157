// A small blocking client for the server tests: real loopback socket, whole
// 272-byte packets, every wait bounded.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wire/packet.h"

namespace velmora::testing {

using wire::Packet;
using namespace std::chrono_literals;

Packet loginPacket(const std::string& account, const std::string& code);
// The password the tests give an account unless they say otherwise.
std::string passwordOf(const std::string& account);
// POST /api/account: the status (201 created, 409 exists, ...).
int createAccount(std::uint16_t lobbyPort, const std::string& account, const std::string& password);
// Asks the lobby API for a seat, creating the account first if need be;
// returns the code ("" on failure).
std::string seatCode(std::uint16_t lobbyPort, const std::string& account);
std::string seatCode(std::uint16_t lobbyPort, const std::string& account, const std::string& password);

// The lobby API's whole answer to a seat request.
struct SeatReply {
  int status = 0;  // 0: no answer
  std::string body;
};
SeatReply requestSeat(std::uint16_t lobbyPort, const std::string& body);

// One whole HTTP request written as it is (from the loopback address
// `from`, e.g. 127.0.0.2), and the status and body of the answer; at most
// `timeout` for all of it.
SeatReply rawHttp(std::uint16_t port, const std::string& request, const std::string& from = "127.0.0.1",
                  std::chrono::milliseconds timeout = 5s);
// A JSON POST through rawHttp.
SeatReply postJson(std::uint16_t port, const std::string& path, const std::string& body,
                   const std::string& from = "127.0.0.1");

class TestClient {
 public:
  explicit TestClient(std::uint16_t port);

  void send(const Packet& packet);
  void sendBytes(const std::vector<std::uint8_t>& bytes);
  // The next packet, or nothing when none comes within `timeout` or the
  // server closed the connection.
  std::optional<Packet> receive(std::chrono::milliseconds timeout = 3s);
  // Receives until a packet of `command` (that `accept` also accepts) comes.
  std::optional<Packet> waitFor(std::uint8_t command, const std::function<bool(const Packet&)>& accept = {},
                                std::chrono::milliseconds timeout = 5s);
  // True when the server closes the connection within `timeout`.
  bool waitForClose(std::chrono::milliseconds timeout = 3s);
  // Logs in with a fresh code; returns the login result packet.
  std::optional<Packet> login(std::uint16_t lobbyPort, const std::string& account);
  bool closed() const { return closed_; }
  void close();

  // Every packet received so far, in order.
  std::vector<Packet> history;

 private:
  bool fill(std::chrono::milliseconds timeout);

  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::vector<std::uint8_t> buffer_;
  bool closed_ = false;
};

}  // namespace velmora::testing
