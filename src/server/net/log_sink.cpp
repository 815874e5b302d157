/*
 * Gathers log lines and writes them to the descriptor either at 64 KiB or from one handler posted
 * to the event loop, so a turn's lines go out together.
 */
#include "server/net/log_sink.h"

#include <unistd.h>

#include <cerrno>

namespace velmora::server {
namespace {

constexpr std::size_t kWriteAtBytes = 64 * 1024;

}  // namespace

BufferedLogSink::BufferedLogSink(asio::io_context& io, int fd) : io_(io), fd_(fd) { buffer_.reserve(kWriteAtBytes); }

BufferedLogSink::~BufferedLogSink() { flush(); }

void BufferedLogSink::write(const std::string& line) {
  buffer_ += "velmora-server: ";
  buffer_ += line;
  buffer_ += '\n';
  if (buffer_.size() >= kWriteAtBytes) {
    flush();
    return;
  }
  // At most one flush handler is pending. It clears the flag before flushing, so lines added later
  // post a new handler.
  if (!flushPosted_) {
    flushPosted_ = true;
    asio::post(io_, [this] {
      flushPosted_ = false;
      flush();
    });
  }
}

void BufferedLogSink::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a log that cannot be written must not stop the game
    done += static_cast<std::size_t>(n);
  }
  // The buffer is emptied even after a failed write, so lines that were not written are dropped
  // rather than kept.
  buffer_.clear();
}

}  // namespace velmora::server
