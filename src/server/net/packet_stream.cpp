#include "server/net/packet_stream.h"

#include <algorithm>

#include "server/net/trimmed_packets.h"

namespace velmora::server {
namespace {

constexpr std::size_t kTagAt = wire::offset::kServerTag;

}  // namespace

PacketStream::PacketStream(std::uint16_t firstTag, std::size_t maxPackets)
    : maxPackets_(std::max<std::size_t>(maxPackets, 1)), firstTag_(firstTag), nextTag_(firstTag) {}

void PacketStream::stamp(wire::Packet& packet) {
  if (count_ == maxPackets_) dropFront(1);
  // The tag is implied by the position: kept as zero, so that a packet
  // whose last bytes are the tag keeps no more than the rest needs.
  packet[kTagAt] = 0;
  packet[kTagAt + 1] = 0;
  appendTrimmed(bytes_, packet.bytes.data());
  packet[kTagAt] = static_cast<std::uint8_t>(nextTag_ & 0xFF);
  packet[kTagAt + 1] = static_cast<std::uint8_t>(nextTag_ >> 8);
  if (count_ == 0) firstTag_ = nextTag_;
  ++count_;
  ++nextTag_;
}

void PacketStream::roundStarts() {
  if (roundStart_) dropFront(*roundStart_);
  roundStart_ = count_;
}

void PacketStream::roundEnds() { roundEnd_ = count_; }

void PacketStream::endHandled() {
  if (!roundEnd_ || *roundEnd_ >= count_) return;
  dropFront(*roundEnd_ + 1);
  roundEnd_.reset();
}

std::size_t PacketStream::offsetOf(std::size_t index) const {
  std::size_t at = 0;
  for (std::size_t k = 0; k < index; ++k) at += 2 + (bytes_[at] | (bytes_[at + 1] << 8));
  return at;
}

void PacketStream::dropFront(std::size_t packets) {
  packets = std::min(packets, count_);
  if (packets == 0) return;
  const std::size_t end = offsetOf(packets);
  bytes_.dropFront(end);
  count_ -= packets;
  firstTag_ = static_cast<std::uint16_t>(firstTag_ + packets);
  droppedAny_ = true;
  if (roundStart_) roundStart_ = *roundStart_ >= packets ? *roundStart_ - packets : 0;
  if (roundEnd_) {
    if (*roundEnd_ >= packets)
      *roundEnd_ -= packets;
    else
      roundEnd_.reset();
  }
}

std::optional<std::vector<wire::Packet>> PacketStream::after(std::uint16_t tag) const {
  // How many kept packets the client has already handled: the one with
  // `tag` and everything before it. A tag just before the first kept packet
  // is good only if such a packet was sent and dropped.
  const std::size_t seen = static_cast<std::uint16_t>(tag - firstTag_ + 1);
  if (count_ == 0 && !droppedAny_) return std::nullopt;
  if (seen > count_) return std::nullopt;
  if (seen == 0 && !droppedAny_) return std::nullopt;
  std::vector<wire::Packet> missed;
  missed.reserve(count_ - seen);
  std::size_t at = offsetOf(seen);
  for (std::size_t k = seen; k < count_; ++k) {
    const std::size_t n = bytes_[at] | (bytes_[at + 1] << 8);
    wire::Packet p;
    bytes_.copyOut(at + 2, n, p.bytes.data());
    const auto t = static_cast<std::uint16_t>(firstTag_ + k);
    p[kTagAt] = static_cast<std::uint8_t>(t & 0xFF);
    p[kTagAt + 1] = static_cast<std::uint8_t>(t >> 8);
    missed.push_back(p);
    at += 2 + n;
  }
  return missed;
}

}  // namespace velmora::server
