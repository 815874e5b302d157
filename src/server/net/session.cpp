#include "server/net/session.h"

#include <algorithm>

#include "server/net/output_buffers.h"
#include "server/net/packet_stream.h"

namespace velmora::server {

// The connections of one event loop that have output this turn, written by
// one handler posted for the turn.
class FlushList final : public asio::execution_context::service {
 public:
  using key_type = FlushList;
  static inline asio::execution_context::id id;

  explicit FlushList(asio::execution_context& context) : service(context) {}

  void add(std::shared_ptr<Session> session, const asio::any_io_executor& executor) {
    due_.push_back(std::move(session));
    if (posted_) return;
    posted_ = true;
    asio::post(executor, [this] { flushDue(); });
  }

 private:
  void shutdown() override {
    due_.clear();
    writing_.clear();
  }

  void flushDue() {
    posted_ = false;
    // A write may close its connection, and a close may bring others here:
    // those wait for the next turn's list.
    writing_.swap(due_);
    for (auto& session : writing_) session->flush();
    writing_.clear();  // keeps its room for the next turn
  }

  std::vector<std::shared_ptr<Session>> due_;
  std::vector<std::shared_ptr<Session>> writing_;
  bool posted_ = false;
};

Session::Session(asio::ip::tcp::socket socket, std::uint64_t id, Now now, SessionLimits limits)
    : socket_(std::move(socket)),
      id_(id),
      limits_(limits),
      now_(std::move(now)),
      lastHeard_(now_()),
      connectedAt_(lastHeard_) {
  flushList_ = &asio::use_service<FlushList>(asio::query(socket_.get_executor(), asio::execution::context));
  std::error_code ec;
  auto endpoint = socket_.remote_endpoint(ec);
  address_ = ec ? "?" : endpoint.address().to_string();
  descriptor_ = static_cast<int>(socket_.native_handle());
  peer_ = ec ? "?" : address_ + ":" + std::to_string(endpoint.port());
  socket_.set_option(asio::ip::tcp::no_delay(true), ec);
  // Reads ask for what is there and never wait: the loop's wait for
  // readiness comes first.
  socket_.non_blocking(true, ec);
  if (limits_.socketSendBufferBytes > 0)
    socket_.set_option(asio::socket_base::send_buffer_size(limits_.socketSendBufferBytes), ec);
}

void Session::start(PacketHandler onPacket, CloseHandler onClose) {
  onPacket_ = std::move(onPacket);
  onClose_ = std::move(onClose);
  waitForBytes();
}

// The wait for readiness and the read are apart, so that a read is made only
// when the socket holds bytes: one system call per burst of packets, not one
// per packet and one more to learn that nothing is left.
void Session::waitForBytes() {
  socket_.async_wait(asio::socket_base::wait_read, [this, self = shared_from_this()](const std::error_code& ec) {
    if (ec || !open_) {
      close();
      return;
    }
    readAvailable();
  });
}

void Session::readAvailable() {
  const std::span<std::uint8_t> buffer = loopReadBuffer();
  std::error_code ec;
  const std::size_t n = socket_.read_some(asio::buffer(buffer.data(), buffer.size()), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    waitForBytes();
    return;
  }
  if (ec) {  // the end of the stream included
    close();
    return;
  }
  bool heard = false;
  incoming_.feed(buffer.first(n), [this, &heard](const wire::Packet& packet) {
    // Silence is measured in whole packets: a peer cannot stay by dribbling bytes.
    if (!heard) {
      lastHeard_ = now_();
      heard = true;
    }
    onPacket_(*this, packet);
    return open_;
  });
  if (!open_) return;
  if (n < buffer.size()) {
    waitForBytes();
    return;
  }
  // The buffer filled up, so more may be waiting: the other connections
  // have their turn before this one reads again.
  asio::post(socket_.get_executor(), [this, self = shared_from_this()] {
    if (open_) readAvailable();
  });
}

void Session::send(const wire::Packet& packet) {
  if (!open_ || closeWhenSent_) return;
  if (pacer_ && pacer_->pacing(ReplayPacer::Clock::now())) {
    // Behind a replay: in order, at the client's pace. A client that reads
    // nothing never makes room, and is cut off like any that stops reading.
    if (pacer_->held() >= limits_.maxQueuedPackets + PacketStream::kDefaultMaxPackets) {
      close();
      return;
    }
    pacer_->hold(packet);
    releasePaced();
    return;
  }
  if (queued_.size() / wire::kPacketSize >= limits_.maxQueuedPackets) {
    close();
    return;
  }
  append(packet);
  scheduleFlush();
}

void Session::append(const wire::Packet& packet) {
  if (queued_.capacity() == 0) queued_ = OutputBuffers::local().take();
  queued_.insert(queued_.end(), packet.bytes.begin(), packet.bytes.end());
}

void Session::sendReplay(const std::vector<wire::Packet>& packets) {
  if (!open_ || closeWhenSent_) return;
  if (!pacer_) pacer_ = std::make_unique<ReplayPacer>();
  pacer_->hold(packets);
  releasePaced();
}

void Session::releasePaced() {
  if (!open_) return;
  const auto now = ReplayPacer::Clock::now();
  bool any = false;
  pacer_->release(now, [&](const wire::Packet& packet) {
    append(packet);
    any = true;
  });
  if (any) scheduleFlush();
  if (pacer_->held() == 0 || paceTimerSet_) return;
  if (!paceTimer_) paceTimer_ = std::make_unique<asio::steady_timer>(socket_.get_executor());
  paceTimerSet_ = true;
  paceTimer_->expires_at(std::max(pacer_->nextBurst(), now + std::chrono::milliseconds(1)));
  paceTimer_->async_wait([this, self = shared_from_this()](const std::error_code& ec) {
    paceTimerSet_ = false;
    if (!ec && open_) releasePaced();
  });
}

void Session::scheduleFlush() {
  // While a write is in flight its completion picks the queue up; otherwise
  // the write waits for the end of this turn of the loop, so that everything
  // a table broadcasts in one action leaves together.
  if (writing_ || flushDue_) return;
  flushDue_ = true;
  flushList_->add(shared_from_this(), socket_.get_executor());
}

void Session::flush() {
  flushDue_ = false;
  if (!open_ || writing_) return;
  if (queued_.empty()) {
    if (closeWhenSent_ && pacedPackets() == 0) close();
    return;
  }
  // The socket never blocks: what its send buffer takes now goes at once,
  // with no operation to allocate and no completion to wait for.
  std::error_code ec;
  std::size_t written = socket_.write_some(asio::buffer(queued_), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    ec = {};
    written = 0;
  }
  if (ec) {
    close();
    return;
  }
  if (written == queued_.size()) {
    OutputBuffers::local().give(std::move(queued_));
    queued_ = {};
    if (closeWhenSent_ && pacedPackets() == 0) close();
    return;
  }
  // The client reads slower than we send: the rest waits for room.
  writing_ = true;
  inFlight_.swap(queued_);
  asio::async_write(socket_, asio::buffer(inFlight_.data() + written, inFlight_.size() - written),
                    [this, self = shared_from_this()](const std::error_code& ec, std::size_t) {
                      writing_ = false;
                      OutputBuffers::local().give(std::move(inFlight_));
                      inFlight_ = {};
                      if (ec || !open_) {
                        close();
                        return;
                      }
                      flush();
                    });
}

void Session::giveBuffersBack() {
  if (queued_.capacity() > 0) OutputBuffers::local().give(std::move(queued_));
  queued_ = {};
  // A write in flight still reads its buffer; its completion gives it back.
  if (!writing_ && inFlight_.capacity() > 0) {
    OutputBuffers::local().give(std::move(inFlight_));
    inFlight_ = {};
  }
}

void Session::closeAfterSending() {
  if (!open_) return;
  closeWhenSent_ = true;
  if (!writing_ && queued_.empty() && pacedPackets() == 0) close();
}

void Session::close() {
  if (!open_) return;
  open_ = false;
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  if (paceTimer_) paceTimer_->cancel();
  pacer_.reset();
  giveBuffersBack();
  if (onClose_) {
    asio::post(socket_.get_executor(), [this, self = shared_from_this(), handler = std::move(onClose_)] {
      handler(*this);
    });
    onClose_ = nullptr;
  }
}

}  // namespace velmora::server
