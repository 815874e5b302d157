// The server's log on standard error, written in blocks: lines gather in a
// buffer that is written once per turn of the event loop (or when it grows
// large), never one flushed write per line.
#pragma once

#include <asio.hpp>

#include <string>

namespace velmora::server {

class BufferedLogSink {
 public:
  BufferedLogSink(asio::io_context& io, int fd);
  ~BufferedLogSink();
  BufferedLogSink(const BufferedLogSink&) = delete;
  BufferedLogSink& operator=(const BufferedLogSink&) = delete;

  // Adds "velmora-server: <line>\n"; on the event loop's thread only.
  void write(const std::string& line);
  void flush();

 private:
  asio::io_context& io_;
  int fd_;
  std::string buffer_;
  bool flushPosted_ = false;
};

}  // namespace velmora::server
