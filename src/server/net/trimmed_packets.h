// Packets kept without their trailing zero bytes: each is its length (two
// bytes) and its bytes up to the last one that is not zero, one after the
// other in blocks (chunked_bytes.h). A relayed play is a few dozen bytes of
// its 272, so a round's packets cost a few kilobytes instead of tens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/net/chunked_bytes.h"
#include "wire/packet.h"

namespace velmora::server {

// Bytes 0..n-1 hold every byte of the packet that is not zero.
std::size_t trimmedLength(const wire::Packet& packet);

// Appends the packet's bytes trimmed so, after their length, in one step.
// `bytes` is a whole packet (272 bytes). Returns the trimmed length.
std::size_t appendTrimmed(ChunkedBytes& to, const std::uint8_t* bytes);

class TrimmedPackets {
 public:
  void push(const wire::Packet& packet);
  // Drops every packet and gives their blocks back.
  void clear();
  std::size_t count() const { return count_; }
  std::size_t bytes() const { return bytes_.size(); }
  // The packets as they were pushed, whole again.
  std::vector<wire::Packet> unpack() const;

 private:
  ChunkedBytes bytes_;
  std::size_t count_ = 0;
};

}  // namespace velmora::server
