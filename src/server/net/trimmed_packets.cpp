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
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 2 + n);
  bytes_[at] = static_cast<std::uint8_t>(n & 0xFF);
  bytes_[at + 1] = static_cast<std::uint8_t>(n >> 8);
  std::copy_n(packet.bytes.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(at + 2));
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
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at + 2), n, p.bytes.begin());
    at += 2 + n;
  }
  return out;
}

}  // namespace velmora::server
