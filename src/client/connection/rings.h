// The two 34816-byte (128-packet) circular byte queues between the socket and
// the table. Both are fixed arrays inside the client; nothing here allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "wire/packet.h"

namespace velmora::client {

inline constexpr std::size_t kRingSize = 34816;  // 128 packets of 272 bytes
static_assert(kRingSize % wire::kPacketSize == 0);

struct RingIndices {
  std::size_t read = 0;
  std::size_t write = 0;
  std::size_t used() const { return (write + kRingSize - read) % kRingSize; }
  bool empty() const { return read == write; }
  void clear() { read = write = 0; }
};

// Outgoing packets queued by SendPacket and written one per pump tick.
// Equal indices mean "empty", so the ring holds at most 127 packets; a packet
// that would fill it completely is refused rather than silently emptying the
// queue.
class SendRing {
 public:
  static constexpr std::size_t kCapacityPackets = kRingSize / wire::kPacketSize - 1;

  // False when the ring cannot take one more whole packet.
  bool push(const wire::Packet& packet);
  // Takes the oldest queued packet. False when fewer than 272 bytes are queued.
  bool pop(wire::Packet& out);
  std::size_t queuedBytes() const { return idx_.used(); }
  std::size_t queuedPackets() const { return idx_.used() / wire::kPacketSize; }
  void clear() { idx_.clear(); }
  const RingIndices& indices() const { return idx_; }

 private:
  std::array<std::uint8_t, kRingSize> bytes_{};
  RingIndices idx_;
};

// Bytes from the socket, cut into packets by the pump. The read index moves by
// whole packets only, so a packet never wraps round the end of the array.
class ReceiveRing {
 public:
  // Appends byte by byte. Returns false as soon as a byte makes the write
  // index meet the read index (34816 unread bytes): the ring is then full and
  // its content is no longer meaningful.
  bool append(std::span<const std::uint8_t> bytes);
  bool hasPacket() const { return idx_.used() >= wire::kPacketSize; }
  // Copies the next whole packet out. False when none is complete.
  bool takePacket(wire::Packet& out);
  std::size_t unreadBytes() const { return idx_.used(); }
  // Forgets the bytes of an incomplete packet at the end, so that a new
  // connection's stream starts on a packet boundary.
  void dropPartialPacket() { idx_.write = (idx_.read + idx_.used() / wire::kPacketSize * wire::kPacketSize) % kRingSize; }
  void clear() { idx_.clear(); }
  const RingIndices& indices() const { return idx_; }

 private:
  std::array<std::uint8_t, kRingSize> bytes_{};
  RingIndices idx_;
};

}  // namespace velmora::client
