// Checked reads of the numbers the round packets carry. A value the client
// cannot take (a most significant byte of 128 or more) is a malformed packet:
// these raise PacketFault, which the dispatcher turns into the fault path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/app/table_client.h"
#include "wire/byte_order.h"

namespace velmora::client {

[[noreturn]] inline void RejectPacket(const wire::Packet& packet, std::string_view what) {
  throw PacketFault{"malformed packet " + std::to_string(packet.command()) + ": " + std::string(what)};
}

// A card as a 32-bit little-endian value (bytes offset..offset+3).
inline CardValue ReadCard(const wire::Packet& packet, std::size_t offset) {
  if (packet[offset + 3] >= 128) RejectPacket(packet, "card value out of range");
  return wire::i32le(packet, offset);
}

// A 32-bit big-endian value (the wild card value).
inline std::int32_t ReadBigEndian32(const wire::Packet& packet, std::size_t offset) {
  if (packet[offset] >= 128) RejectPacket(packet, "32-bit value out of range");
  return wire::i32be(packet, offset);
}

// A 16-bit big-endian value (the base score).
inline std::int16_t ReadBigEndian16(const wire::Packet& packet, std::size_t offset) {
  if (packet[offset] >= 128) RejectPacket(packet, "16-bit value out of range");
  return wire::i16be(packet, offset);
}

}  // namespace velmora::client
