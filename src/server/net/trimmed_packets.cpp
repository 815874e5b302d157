#include "server/net/trimmed_packets.h"

#include <algorithm>

namespace velmora::server {

std::size_t trimmedLength(const wire::Packet& packet) {
  std::size_t n = wire::kPacketSize;
  while (n > 0 && packet[n - 1] == 0) --n;
  return n;
}

void TrimmedPackets::push(const wire::Packet& packet) {
  const std::size_t n = trimmedLength(packet);
  const std::uint8_t length[2] = {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)};
  bytes_.append(length, 2);
  bytes_.append(packet.bytes.data(), n);
  ++count_;
}

void TrimmedPackets::clear() {
  bytes_.clear();
  count_ = 0;
}

std::vector<wire::Packet> TrimmedPackets::unpack() const {
  std::vector<wire::Packet> out;
  out.reserve(count_);
  for (std::size_t at = 0; at < bytes_.size();) {
    const std::size_t n = bytes_[at] | (bytes_[at + 1] << 8);
    wire::Packet& p = out.emplace_back();
    bytes_.copyOut(at + 2, n, p.bytes.data());
    at += 2 + n;
  }
  return out;
}

}  // namespace velmora::server
