// The packets one logged-in player is sent, numbered and kept for a
// reconnect login.
//
// Every packet of the stream carries its number at bytes 260..261 (the
// ServerTag, little-endian), one more than the packet before, wrapping from
// 65535 to 0. The client returns the number of the last packet it handled in
// its reconnect login; replaying every kept packet after that one gives it
// each packet exactly once.
//
// A client only reconnects during a round, so it has handled that round's
// deal (or is still in the round before): the stream keeps the packets since
// the deal before the latest one, and at most maxPackets of them. A player
// who asks for the next deal has handled the settlement of its last round,
// so that settlement and everything before it go at once: a playing
// player's stream holds little more than its current round. Each is
// kept without its trailing zero bytes (its length first, two bytes), in
// blocks that go back to the allocator as the packets in them are dropped
// (chunked_bytes.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "server/net/chunked_bytes.h"
#include "wire/packet.h"

namespace velmora::server {

class PacketStream {
 public:
  static constexpr std::size_t kDefaultMaxPackets = 1024;

  explicit PacketStream(std::uint16_t firstTag, std::size_t maxPackets = kDefaultMaxPackets);

  // Writes the next tag into the packet and keeps it.
  void stamp(wire::Packet& packet);
  // The next packet stamped starts a round (it is the deal): the packets
  // before the previous round's start are dropped.
  void roundStarts();
  // The next packet stamped ends a round (the settlement).
  void roundEnds();
  // The player asked for the next deal, so it has handled the last round's
  // end: the packets up to and including it are dropped.
  void endHandled();

  // The kept packets after the one that carried `tag`, in order; nothing
  // when no packet with that tag is kept (or was ever sent).
  std::optional<std::vector<wire::Packet>> after(std::uint16_t tag) const;

  std::uint16_t nextTag() const { return nextTag_; }
  std::size_t keptPackets() const { return count_; }
  std::size_t keptBytes() const { return bytes_.size(); }

 private:
  void dropFront(std::size_t packets);
  std::size_t offsetOf(std::size_t index) const;

  ChunkedBytes bytes_;
  std::size_t maxPackets_;
  std::size_t count_ = 0;
  std::uint16_t firstTag_;  // tag of the first kept packet
  std::uint16_t nextTag_;
  bool droppedAny_ = false;
  std::optional<std::size_t> roundStart_;  // index of the latest round's first packet
  std::optional<std::size_t> roundEnd_;    // index of the latest round's settlement
};

}  // namespace velmora::server
