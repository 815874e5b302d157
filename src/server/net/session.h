// One client connection: cuts the byte stream into 272-byte packets and
// queues outgoing packets. The ServerTag is already in the packets it is
// given (see packet_stream.h). Everything runs on the server's single event
// loop.
//
// Two rules keep the tables safe and the relay cheap:
// - Nothing a peer does runs the close handler inside another call: close()
//   shuts the socket at once but hands the close handler to the loop, so a
//   send that overflows the queue in the middle of a table's broadcast never
//   re-enters that table.
// - Packets queued during one turn of the loop leave in one write: a
//   connection that is sent something joins its loop's list of connections
//   with output, and one handler a turn writes each of them, straight from
//   the handler when the socket takes it all (the usual case), else with an
//   asynchronous write of the rest. Its output buffer is lent by the loop's
//   pool (output_buffers.h) and given back once written.
// - A read takes everything the socket holds, into a buffer the whole loop
//   shares; the packets in it are cut out and handled one after the other.
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/net/packet_cutter.h"
#include "server/net/replay_pacer.h"
#include "wire/packet.h"

namespace velmora::server {

struct SessionLimits {
  // A client that reads nothing while packets pile up is cut off rather than
  // allowed to grow the queue without bound.
  std::size_t maxQueuedPackets = 512;
  // The kernel's send buffer of the socket; 0 leaves the system's choice
  // (tests shrink it to make a peer that never reads show quickly).
  int socketSendBufferBytes = 0;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  using PacketHandler = std::function<void(Session&, const wire::Packet&)>;
  using CloseHandler = std::function<void(Session&)>;

  using Now = std::function<std::chrono::steady_clock::time_point()>;
  Session(asio::ip::tcp::socket socket, std::uint64_t id, Now now, SessionLimits limits = {});

  void start(PacketHandler onPacket, CloseHandler onClose);
  void send(const wire::Packet& packet);
  // Packets sent again after a reconnect login, or the round so far sent to
  // a spectator: their number is bounded by the stream, so they do not count
  // against the queue's limit. They go at the pace the client can take
  // (replay_pacer.h), and packets sent after them wait their turn.
  void sendReplay(const std::vector<wire::Packet>& packets);
  // Packets waiting for room at the client.
  std::size_t pacedPackets() const { return pacer_ ? pacer_->held() : 0; }
  // Sends what is queued, then closes.
  void closeAfterSending();
  // Closes the socket at once; the close handler runs once, later, on the loop.
  void close();

  std::uint64_t id() const { return id_; }
  const std::string& peer() const { return peer_; }
  // The peer's address without the port.
  const std::string& address() const { return address_; }
  bool open() const { return open_; }
  std::chrono::steady_clock::time_point lastHeard() const { return lastHeard_; }
  std::chrono::steady_clock::time_point connectedAt() const { return connectedAt_; }

  // The player (or spectator) logged in on this connection; 0 until the
  // login is accepted, and again once another connection took it over.
  std::uint64_t link = 0;
  // Counted among its address's logged-in connections (until it closes).
  bool countedLoggedIn = false;
  // The descriptor number it was accepted with.
  int descriptor() const { return descriptor_; }

 private:
  void waitForBytes();
  void readAvailable();
  void append(const wire::Packet& packet);
  void scheduleFlush();
  void flush();
  void releasePaced();
  void giveBuffersBack();
  friend class FlushList;

  asio::ip::tcp::socket socket_;
  std::uint64_t id_;
  int descriptor_ = -1;
  SessionLimits limits_;
  std::string peer_;
  std::string address_;
  PacketCutter incoming_;
  // Bytes queued since the last write, and the rest of a write the socket
  // did not take at once (in flight); both lent by the loop's pool.
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint8_t> inFlight_;
  class FlushList* flushList_;
  bool writing_ = false;
  bool flushDue_ = false;
  bool closeWhenSent_ = false;
  bool open_ = true;
  Now now_;
  std::chrono::steady_clock::time_point lastHeard_;
  std::chrono::steady_clock::time_point connectedAt_;
  PacketHandler onPacket_;
  CloseHandler onClose_;
  // Only after a replay.
  std::unique_ptr<ReplayPacer> pacer_;
  std::unique_ptr<asio::steady_timer> paceTimer_;
  bool paceTimerSet_ = false;
};

}  // namespace velmora::server
