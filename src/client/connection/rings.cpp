#include "client/connection/rings.h"

#include <algorithm>

namespace velmora::client {

bool SendRing::push(const wire::Packet& packet) {
  if (idx_.used() + wire::kPacketSize > kRingSize - 1) return false;
  for (std::uint8_t b : packet.bytes) {
    bytes_[idx_.write] = b;
    idx_.write = (idx_.write + 1) % kRingSize;
  }
  return true;
}

bool SendRing::pop(wire::Packet& out) {
  if (idx_.used() < wire::kPacketSize) return false;
  for (std::uint8_t& b : out.bytes) {
    b = bytes_[idx_.read];
    idx_.read = (idx_.read + 1) % kRingSize;
  }
  return true;
}

bool ReceiveRing::append(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    bytes_[idx_.write] = b;
    idx_.write = (idx_.write + 1) % kRingSize;
    if (idx_.write == idx_.read) return false;
  }
  return true;
}

bool ReceiveRing::takePacket(wire::Packet& out) {
  if (!hasPacket()) return false;
  // The read index is a multiple of 272 and the ring 128 packets long, so
  // the packet lies in one stretch of the array.
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(idx_.read), wire::kPacketSize, out.bytes.begin());
  idx_.read = (idx_.read + wire::kPacketSize) % kRingSize;
  return true;
}

}  // namespace velmora::client
