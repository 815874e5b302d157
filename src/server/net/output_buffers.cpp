#include "server/net/output_buffers.h"

#include "wire/packet.h"

namespace velmora::server {
namespace {

// Beyond these the pool lets buffers go: a buffer that grew for a long
// replay, or more buffers than connections ever had output at once.
constexpr std::size_t kLargestPooledBytes = 64 * 1024;
constexpr std::size_t kMostPooled = 4096;
// A new buffer has room for a turn's usual output at once.
constexpr std::size_t kFirstRoom = 4 * wire::kPacketSize;

}  // namespace

OutputBuffers& OutputBuffers::local() {
  static thread_local OutputBuffers pool;
  return pool;
}

std::vector<std::uint8_t> OutputBuffers::take() {
  if (free_.empty()) {
    std::vector<std::uint8_t> fresh;
    fresh.reserve(kFirstRoom);
    return fresh;
  }
  std::vector<std::uint8_t> buffer = std::move(free_.back());
  free_.pop_back();
  return buffer;
}

void OutputBuffers::give(std::vector<std::uint8_t>&& buffer) {
  if (buffer.capacity() == 0 || buffer.capacity() > kLargestPooledBytes || free_.size() >= kMostPooled) {
    std::vector<std::uint8_t>().swap(buffer);
    return;
  }
  buffer.clear();
  free_.push_back(std::move(buffer));
}

}  // namespace velmora::server
