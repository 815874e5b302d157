// The output buffers of one event loop's connections. A connection holds a
// buffer only while it has bytes waiting to be written; once they are
// written the buffer goes back to the pool, so an idle or playing connection
// keeps no output buffer of its own, and once the pool is warm the relay
// allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora::server {

class OutputBuffers {
 public:
  // The calling thread's pool.
  static OutputBuffers& local();

  // An empty buffer, with room from an earlier use when there is one.
  std::vector<std::uint8_t> take();
  // Gives the buffer's room back (its contents are dropped).
  void give(std::vector<std::uint8_t>&& buffer);

  std::size_t pooled() const { return free_.size(); }

 private:
  std::vector<std::vector<std::uint8_t>> free_;
};

}  // namespace velmora::server
