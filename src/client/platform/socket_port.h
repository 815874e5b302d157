// The TCP client socket the table talks to the game server through.
// The front end reports the socket's events back to the core as
// TableClient::onSocketConnected / onSocketData / onSocketClosed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::client {

enum class SocketState : std::uint8_t {
  Closed,
  Connecting,  // host lookup or connect in progress
  Connected,
  Closing,
};

class SocketPort {
 public:
  virtual ~SocketPort() = default;
  // Starts connecting; any previous connection must have been closed first.
  virtual void connectTo(std::string_view host, std::uint16_t port) = 0;
  virtual SocketState state() const = 0;
  bool isConnected() const { return state() == SocketState::Connected; }
  // Writes the bytes as one send. Ignored unless connected.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;
  // Closes our side. Safe to call on a closed socket.
  virtual void close() = 0;
};

}  // namespace velmora::client
