/*
 * Stores packets with their trailing zero bytes cut off, each as a two-byte little-endian length
 * followed by the kept bytes, appended to a ChunkedBytes buffer. TrimmedPackets counts what it
 * pushes so that unpack can reserve its vector, and unpack walks the length headers to rebuild the
 * packets in push order.
 */
#include "server/net/trimmed_packets.h"

#include <algorithm>
#include <cstring>

namespace velmora::server {
namespace {

// The word loop in trimmed steps n down by 8 from kPacketSize, so n reaches exactly 0 when every
// byte is zero.
static_assert(wire::kPacketSize % 8 == 0);

// Most of a relayed packet is its zero tail: it is passed over eight bytes
// at a time.
std::size_t trimmed(const std::uint8_t* bytes) {
  // Example: if the last nonzero byte is at index 40, the word loop stops at n = 48, and the byte
  // loop then drops bytes 47..41, giving 41.
  std::size_t n = wire::kPacketSize;
  for (std::uint64_t word = 0; n >= 8; n -= 8) {
    std::memcpy(&word, bytes + n - 8, 8);
    if (word != 0) break;
  }
  while (n > 0 && bytes[n - 1] == 0) --n;
  return n;
}

}  // namespace

std::size_t trimmedLength(const wire::Packet& packet) { return trimmed(packet.bytes.data()); }

// The header and the body go to the buffer in one append, so a record is never split from its
// length. n is at most kPacketSize, so it fits in the two header bytes.
std::size_t appendTrimmed(ChunkedBytes& to, const std::uint8_t* bytes) {
  const std::size_t n = trimmed(bytes);
  std::uint8_t kept[2 + wire::kPacketSize];
  kept[0] = static_cast<std::uint8_t>(n & 0xFF);
  kept[1] = static_cast<std::uint8_t>(n >> 8);
  std::memcpy(kept + 2, bytes, n);
  to.append(kept, 2 + n);
  return n;
}

void TrimmedPackets::push(const wire::Packet& packet) {
  appendTrimmed(bytes_, packet.bytes.data());
  ++count_;
}

void TrimmedPackets::clear() {
  bytes_.clear();
  count_ = 0;
}

// Each record is read as its two-byte length, then that many bytes are copied to the front of a
// new packet. The next record starts 2 + n bytes further on.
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
