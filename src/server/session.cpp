#include "server/session.h"

namespace velmora::server {
namespace {

// A client that reads nothing while packets pile up is cut off rather than
// allowed to grow the queue without bound.
constexpr std::size_t kMaxQueuedPackets = 512;

}  // namespace

Session::Session(asio::ip::tcp::socket socket, std::uint64_t id, std::uint16_t serverTag, Now now)
    : socket_(std::move(socket)), id_(id), serverTag_(serverTag), now_(std::move(now)), lastHeard_(now_()) {
  std::error_code ec;
  auto endpoint = socket_.remote_endpoint(ec);
  peer_ = ec ? "?" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
}

void Session::start(PacketHandler onPacket, CloseHandler onClose) {
  onPacket_ = std::move(onPacket);
  onClose_ = std::move(onClose);
  readNext();
}

void Session::readNext() {
  auto self = shared_from_this();
  asio::async_read(socket_, asio::buffer(incoming_.bytes), [this, self](const std::error_code& ec, std::size_t) {
    if (ec || !open_) {
      close();
      return;
    }
    lastHeard_ = now_();
    onPacket_(*this, incoming_);
    if (open_) readNext();
  });
}

void Session::send(const wire::Packet& packet) {
  if (!open_ || closeWhenSent_) return;
  if (outgoing_.size() >= kMaxQueuedPackets) {
    close();
    return;
  }
  outgoing_.push_back(packet);
  auto& out = outgoing_.back();
  out[260] = static_cast<std::uint8_t>(serverTag_ & 0xFF);
  out[261] = static_cast<std::uint8_t>(serverTag_ >> 8);
  if (!writing_) writeNext();
}

void Session::writeNext() {
  if (outgoing_.empty()) {
    writing_ = false;
    if (closeWhenSent_) close();
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  asio::async_write(socket_, asio::buffer(outgoing_.front().bytes), [this, self](const std::error_code& ec, std::size_t) {
    if (ec || !open_) {
      close();
      return;
    }
    outgoing_.pop_front();
    writeNext();
  });
}

void Session::closeAfterSending() {
  if (!open_) return;
  closeWhenSent_ = true;
  if (!writing_) close();
}

void Session::close() {
  if (!open_) return;
  open_ = false;
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  outgoing_.clear();
  if (onClose_) {
    auto handler = std::move(onClose_);
    onClose_ = nullptr;
    handler(*this);
  }
}

}  // namespace velmora::server
