#include "server/net/packet_cutter.h"

#include <array>

namespace velmora::server {

std::span<std::uint8_t> loopReadBuffer() {
  // Sixty packets: a burst of a peer's packets comes in with one call.
  alignas(64) static thread_local std::array<std::uint8_t, 60 * wire::kPacketSize> buffer;
  return buffer;
}

}  // namespace velmora::server
