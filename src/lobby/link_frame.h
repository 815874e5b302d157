#pragma once
// The lobby link: the window messages between the lobby and the table, carried
// over a local stream socket as 16-byte frames of four little-endian uint32:
// kind, message, wParam, lParam. Qt-free so it can be tested on its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::lobby {

enum class FrameKind : std::uint32_t {
  Post = 1,   // fire and forget
  Send = 2,   // the sender waits for a Reply
  Reply = 3,
};

inline constexpr std::size_t kFrameSize = 16;

// The system command message and its two codes the table sends us.
inline constexpr std::uint32_t kSysCommand = 274;
inline constexpr std::uint32_t kSysRestore = 0xF120;
inline constexpr std::uint32_t kSysMinimise = 0xF020;

// Numbered messages exchanged with the table (both parameters 0).
inline constexpr std::uint32_t kMsgConnect = 22;        // table: connecting / refused; lobby: connect again
inline constexpr std::uint32_t kMsgLoggedIn = 771;      // table: logged in; lobby: please leave
inline constexpr std::uint32_t kMsgLeft = 1024;         // table: no round / left; lobby: leave now
inline constexpr std::uint32_t kMsgRoundQuery = 1125;   // table: round in progress; lobby: is a round on?
inline constexpr std::uint32_t kMsgLoginPending = 1126; // table: login still pending
inline constexpr std::uint32_t kMsgRoundDealt = 1127;   // table: a round was dealt

struct LinkFrame {
  FrameKind kind = FrameKind::Post;
  std::uint32_t message = 0;
  std::uint32_t wParam = 0;
  std::uint32_t lParam = 0;

  friend bool operator==(const LinkFrame&, const LinkFrame&) = default;
};

std::array<std::uint8_t, kFrameSize> EncodeFrame(const LinkFrame& frame);

// Empty when the kind is not one of the three known kinds.
std::optional<LinkFrame> DecodeFrame(std::span<const std::uint8_t, kFrameSize> bytes);

// Collects stream bytes that may arrive in any split and hands out whole frames.
// A frame of unknown kind marks the stream bad: the peer is not speaking this
// protocol and the connection should be dropped.
class FrameReader {
 public:
  // Appends bytes and decodes every complete frame into `out` (cleared first).
  void Feed(std::span<const std::uint8_t> bytes, std::vector<LinkFrame>& out);
  bool bad() const { return bad_; }

 private:
  std::array<std::uint8_t, kFrameSize> partial_{};
  std::size_t filled_ = 0;
  bool bad_ = false;
};

}  // namespace velmora::lobby
