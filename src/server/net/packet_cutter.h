// Cuts a byte stream into whole 272-byte packets. A read hands over whatever
// the socket held: several packets, or a packet in pieces; the piece at the
// end is kept until the rest of that packet arrives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "wire/packet.h"

namespace velmora::server {

class PacketCutter {
 public:
  // Calls onPacket(const wire::Packet&) for every packet the bytes complete,
  // in order, until it returns false (the connection closed: the rest is of
  // no use). Returns how many packets it handed over.
  template <typename OnPacket>
  std::size_t feed(std::span<const std::uint8_t> bytes, OnPacket&& onPacket) {
    std::size_t handed = 0;
    std::size_t at = 0;
    if (filled_ > 0) {
      const std::size_t take = std::min(wire::kPacketSize - filled_, bytes.size());
      std::memcpy(partial_.bytes.data() + filled_, bytes.data(), take);
      filled_ += take;
      at = take;
      if (filled_ < wire::kPacketSize) return 0;
      filled_ = 0;
      ++handed;
      if (!onPacket(static_cast<const wire::Packet&>(partial_))) return handed;
    }
    while (bytes.size() - at >= wire::kPacketSize) {
      std::memcpy(partial_.bytes.data(), bytes.data() + at, wire::kPacketSize);
      at += wire::kPacketSize;
      ++handed;
      if (!onPacket(static_cast<const wire::Packet&>(partial_))) return handed;
    }
    filled_ = bytes.size() - at;
    std::memcpy(partial_.bytes.data(), bytes.data() + at, filled_);
    return handed;
  }

  // Bytes of a packet that has not arrived whole yet.
  std::size_t pendingBytes() const { return filled_; }

 private:
  wire::Packet partial_;
  std::size_t filled_ = 0;
};

// The buffer every connection of the calling thread reads into: a read
// takes what the socket holds at once, and no connection keeps a large
// buffer of its own while it waits.
std::span<std::uint8_t> loopReadBuffer();

}  // namespace velmora::server
