// One client connection: cuts the byte stream into 272-byte packets, queues
// outgoing packets, and stamps the ServerTag. Everything runs on the server's
// single event loop.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "wire/packet.h"

namespace velmora::server {

class Session : public std::enable_shared_from_this<Session> {
 public:
  using PacketHandler = std::function<void(Session&, const wire::Packet&)>;
  using CloseHandler = std::function<void(Session&)>;

  using Now = std::function<std::chrono::steady_clock::time_point()>;
  Session(asio::ip::tcp::socket socket, std::uint64_t id, std::uint16_t serverTag, Now now);

  void start(PacketHandler onPacket, CloseHandler onClose);
  void send(const wire::Packet& packet);
  // Sends what is queued, then closes.
  void closeAfterSending();
  // Closes at once; the close handler runs once.
  void close();

  std::uint64_t id() const { return id_; }
  const std::string& peer() const { return peer_; }
  bool open() const { return open_; }
  std::chrono::steady_clock::time_point lastHeard() const { return lastHeard_; }

  // Server-side state attached to the connection.
  std::string account;  // empty until the login is accepted
  int tableIndex = -1;
  int seat = -1;

 private:
  void readNext();
  void writeNext();

  asio::ip::tcp::socket socket_;
  std::uint64_t id_;
  std::uint16_t serverTag_;
  std::string peer_;
  wire::Packet incoming_;
  std::deque<wire::Packet> outgoing_;
  bool writing_ = false;
  bool closeWhenSent_ = false;
  bool open_ = true;
  Now now_;
  std::chrono::steady_clock::time_point lastHeard_;
  PacketHandler onPacket_;
  CloseHandler onClose_;
};

}  // namespace velmora::server
