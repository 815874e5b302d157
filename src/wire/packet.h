// The 272-byte record exchanged with the game server in both directions.
//
// Layout shared by every command (each command's own fields are documented
// at the handler that reads them):
//   0..2     zero
//   3        command number
//   4..5     zero, except LoginPacket byte 4 (28 in a reconnect login)
//   6        seat: low four bits carry a SeatMask (1, 2, 4)
//   7..14    command-specific
//   15       sub-command
//   16..259  payload; texts start at 16
//   260..261 ServerTag in server packets
//   262..271 command-specific
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::wire {

inline constexpr std::size_t kPacketSize = 272;

namespace offset {
inline constexpr std::size_t kCommand = 3;
inline constexpr std::size_t kReconnectMark = 4;
inline constexpr std::size_t kSeat = 6;
inline constexpr std::size_t kSubCommand = 15;
inline constexpr std::size_t kPayload = 16;
inline constexpr std::size_t kServerTag = 260;
}  // namespace offset

struct Packet {
  std::array<std::uint8_t, kPacketSize> bytes{};

  std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }

  std::uint8_t command() const { return bytes[offset::kCommand]; }
  std::uint8_t seat() const { return bytes[offset::kSeat]; }
  std::uint8_t subCommand() const { return bytes[offset::kSubCommand]; }

  void setCommand(std::uint8_t c) { bytes[offset::kCommand] = c; }
  void setSeat(std::uint8_t s) { bytes[offset::kSeat] = s; }
  void setSubCommand(std::uint8_t s) { bytes[offset::kSubCommand] = s; }

  std::span<std::uint8_t, kPacketSize> span() { return bytes; }
  std::span<const std::uint8_t, kPacketSize> span() const { return bytes; }

  void clear() { bytes.fill(0); }
  bool operator==(const Packet&) const = default;

  static Packet withCommand(std::uint8_t command, std::uint8_t seat = 0) {
    Packet p;
    p.setCommand(command);
    p.setSeat(seat);
    return p;
  }
  static Packet fromBytes(std::span<const std::uint8_t> src);
};

inline Packet Packet::fromBytes(std::span<const std::uint8_t> src) {
  Packet p;
  for (std::size_t i = 0; i < kPacketSize && i < src.size(); ++i) p.bytes[i] = src[i];
  return p;
}

}  // namespace velmora::wire
