/*
 * Handles one client socket on the event loop: reads whole packets one at a time into incoming_
 * and hands each to the packet handler, and gathers outgoing packets in a byte queue that a single
 * write at a time sends. Every asynchronous callback holds a shared_from_this reference, so the
 * session outlives its pending operations. start must run before any read begins. close takes
 * effect only once and posts the close handler.
 */
#include "server/session.h"

namespace velmora::server {

Session::Session(asio::ip::tcp::socket socket, std::uint64_t id, Now now, SessionLimits limits)
    : socket_(std::move(socket)),
      id_(id),
      limits_(limits),
      now_(std::move(now)),
      lastHeard_(now_()),
      connectedAt_(lastHeard_) {
  std::error_code ec;
  auto endpoint = socket_.remote_endpoint(ec);
  // When remote_endpoint fails, for example because the peer is already gone, the address and peer
  // stay "?".
  address_ = ec ? "?" : endpoint.address().to_string();
  peer_ = ec ? "?" : address_ + ":" + std::to_string(endpoint.port());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  if (limits_.socketSendBufferBytes > 0)
    socket_.set_option(asio::socket_base::send_buffer_size(limits_.socketSendBufferBytes), ec);
}

void Session::start(PacketHandler onPacket, CloseHandler onClose) {
  onPacket_ = std::move(onPacket);
  onClose_ = std::move(onClose);
  readNext();
}

void Session::readNext() {
  auto self = shared_from_this();
  // async_read completes only once the whole packet buffer is filled, so each handler call gets
  // one complete packet.
  asio::async_read(socket_, asio::buffer(incoming_.bytes), [this, self](const std::error_code& ec, std::size_t) {
    if (ec || !open_) {
      close();
      return;
    }
    lastHeard_ = now_();
    onPacket_(*this, incoming_);
    // The handler may have closed the session, so the next read starts only while it is still
    // open.
    if (open_) readNext();
  });
}

void Session::send(const wire::Packet& packet) {
  if (!open_ || closeWhenSent_) return;
  // Counts whole packets in the byte queue; reaching maxQueuedPackets cuts the peer off instead of
  // growing the queue.
  if (queued_.size() / wire::kPacketSize >= limits_.maxQueuedPackets) {
    close();
    return;
  }
  queued_.insert(queued_.end(), packet.bytes.begin(), packet.bytes.end());
  scheduleFlush();
}

void Session::sendReplay(const std::vector<wire::Packet>& packets) {
  if (!open_ || closeWhenSent_) return;
  for (const auto& packet : packets) queued_.insert(queued_.end(), packet.bytes.begin(), packet.bytes.end());
  scheduleFlush();
}

void Session::scheduleFlush() {
  // While a write is in flight its completion picks the queue up; otherwise
  // the write waits for the end of this turn of the loop, so that everything
  // a table broadcasts in one action leaves together.
  if (writing_ || flushPosted_) return;
  flushPosted_ = true;
  asio::post(socket_.get_executor(), [this, self = shared_from_this()] {
    flushPosted_ = false;
    flush();
  });
}

void Session::flush() {
  if (!open_ || writing_) return;
  if (queued_.empty()) {
    if (closeWhenSent_) close();
    return;
  }
  writing_ = true;
  // The swap lets new sends append to an empty queue while the buffer being written stays
  // untouched.
  inFlight_.swap(queued_);
  queued_.clear();
  asio::async_write(socket_, asio::buffer(inFlight_), [this, self = shared_from_this()](const std::error_code& ec,
                                                                                        std::size_t) {
    writing_ = false;
    inFlight_.clear();
    if (ec || !open_) {
      close();
      return;
    }
    // Sends whatever was queued during the write, or, with the queue empty, finishes a pending
    // closeAfterSending.
    flush();
  });
}

void Session::closeAfterSending() {
  if (!open_) return;
  closeWhenSent_ = true;
  // With nothing queued or in flight it closes now; otherwise flush closes once the queue runs
  // dry.
  if (!writing_ && queued_.empty()) close();
}

void Session::close() {
  if (!open_) return;
  open_ = false;
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  queued_.clear();
  queued_.shrink_to_fit();
  if (onClose_) {
    // Moving the handler out and clearing onClose_ means a second close cannot post it again;
    // posting runs it after the current caller returns.
    asio::post(socket_.get_executor(), [this, self = shared_from_this(), handler = std::move(onClose_)] {
      handler(*this);
    });
    onClose_ = nullptr;
  }
}

}  // namespace velmora::server
