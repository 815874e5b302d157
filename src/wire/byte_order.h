// Fixed-width number access inside a Packet. Packets are little-endian except
// the few fields (wild card value, base score) that a handler names big-endian.
// Offsets are checked: an access that would leave the packet is an error the
// caller sees, never a read or write outside the 272 bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "wire/packet.h"

namespace velmora::wire {

template <typename T>
constexpr bool fits(std::size_t offset) {
  return offset <= kPacketSize && sizeof(T) <= kPacketSize - offset;
}

template <typename T>
std::optional<T> readLE(const Packet& p, std::size_t offset) {
  if (!fits<T>(offset)) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(p[offset + i]) << (8 * i);
  return static_cast<T>(v);
}

template <typename T>
std::optional<T> readBE(const Packet& p, std::size_t offset) {
  if (!fits<T>(offset)) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = (v << 8) | p[offset + i];
  return static_cast<T>(v);
}

template <typename T>
bool writeLE(Packet& p, std::size_t offset, T value) {
  if (!fits<T>(offset)) return false;
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  return true;
}

template <typename T>
bool writeBE(Packet& p, std::size_t offset, T value) {
  if (!fits<T>(offset)) return false;
  auto v = static_cast<std::uint64_t>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    p[offset + i] = static_cast<std::uint8_t>(v >> (8 * (sizeof(T) - 1 - i)));
  return true;
}

// Convenience forms for fixed offsets known at the call site to lie inside
// the packet; they return 0 (or do nothing) for an offset that does not.
inline std::int16_t i16le(const Packet& p, std::size_t o) { return readLE<std::int16_t>(p, o).value_or(0); }
inline std::uint16_t u16le(const Packet& p, std::size_t o) { return readLE<std::uint16_t>(p, o).value_or(0); }
inline std::int32_t i32le(const Packet& p, std::size_t o) { return readLE<std::int32_t>(p, o).value_or(0); }
inline std::uint32_t u32le(const Packet& p, std::size_t o) { return readLE<std::uint32_t>(p, o).value_or(0); }
inline std::int32_t i32be(const Packet& p, std::size_t o) { return readBE<std::int32_t>(p, o).value_or(0); }
inline std::int16_t i16be(const Packet& p, std::size_t o) { return readBE<std::int16_t>(p, o).value_or(0); }

}  // namespace velmora::wire
