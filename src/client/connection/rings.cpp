#include "client/connection/rings.h"

#include <algorithm>

namespace velmora::client {

namespace {

// Copies `bytes` into the ring from `at` on, wrapping round its end.
void CopyIn(std::array<std::uint8_t, kRingSize>& ring, std::size_t at, std::span<const std::uint8_t> bytes) {
  const std::size_t first = std::min(bytes.size(), kRingSize - at);
  std::copy_n(bytes.begin(), first, ring.begin() + static_cast<std::ptrdiff_t>(at));
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), ring.begin());
}

void CopyOut(const std::array<std::uint8_t, kRingSize>& ring, std::size_t at, std::span<std::uint8_t> out) {
  const std::size_t first = std::min(out.size(), kRingSize - at);
  std::copy_n(ring.begin() + static_cast<std::ptrdiff_t>(at), first, out.begin());
  std::copy_n(ring.begin(), out.size() - first, out.begin() + static_cast<std::ptrdiff_t>(first));
}

}  // namespace

bool SendRing::push(const wire::Packet& packet) {
  if (idx_.used() + wire::kPacketSize > kRingSize - 1) return false;
  CopyIn(bytes_, idx_.write, packet.bytes);
  idx_.write = (idx_.write + wire::kPacketSize) % kRingSize;
  return true;
}

bool SendRing::pop(wire::Packet& out) {
  if (idx_.used() < wire::kPacketSize) return false;
  CopyOut(bytes_, idx_.read, out.bytes);
  idx_.read = (idx_.read + wire::kPacketSize) % kRingSize;
  return true;
}

bool ReceiveRing::append(std::span<const std::uint8_t> bytes) {
  // The byte that makes the write index meet the read index is the last one
  // taken: it is written, and the ring is full.
  const std::size_t room = kRingSize - idx_.used();
  const bool fits = bytes.size() < room;
  const auto taken = bytes.first(fits ? bytes.size() : room);
  CopyIn(bytes_, idx_.write, taken);
  idx_.write = (idx_.write + taken.size()) % kRingSize;
  return fits;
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
