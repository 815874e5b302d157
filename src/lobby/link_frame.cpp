/*
 * Encodes and decodes the fixed 16-byte link frames and reassembles them from a byte stream.
 * FrameReader keeps a partial frame between Feed calls, so a frame split across reads comes out
 * whole. It stops for good at the first frame of unknown kind.
 */
#include "lobby/link_frame.h"

#include <algorithm>

namespace velmora::lobby {
namespace {

void PutU32(std::uint8_t* at, std::uint32_t value) {
  // Least significant byte first: 0x00000400 becomes the bytes 00 04 00 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

}  // namespace

std::array<std::uint8_t, kFrameSize> EncodeFrame(const LinkFrame& frame) {
  std::array<std::uint8_t, kFrameSize> bytes{};
  PutU32(&bytes[0], static_cast<std::uint32_t>(frame.kind));
  PutU32(&bytes[4], frame.message);
  PutU32(&bytes[8], frame.wParam);
  PutU32(&bytes[12], frame.lParam);
  return bytes;
}

std::optional<LinkFrame> DecodeFrame(std::span<const std::uint8_t, kFrameSize> bytes) {
  const std::uint32_t kind = GetU32(&bytes[0]);
  // Only kinds 1 to 3 decode; 0, 4 or any larger value give nullopt.
  if (kind < static_cast<std::uint32_t>(FrameKind::Post) ||
      kind > static_cast<std::uint32_t>(FrameKind::Reply)) {
    return std::nullopt;
  }
  return LinkFrame{static_cast<FrameKind>(kind), GetU32(&bytes[4]), GetU32(&bytes[8]),
                   GetU32(&bytes[12])};
}

void FrameReader::Feed(std::span<const std::uint8_t> bytes, std::vector<LinkFrame>& out) {
  out.clear();
  while (!bytes.empty() && !bad_) {
    const std::size_t take = std::min(kFrameSize - filled_, bytes.size());
    std::copy_n(bytes.begin(), take, partial_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += take;
    bytes = bytes.subspan(take);
    // Fewer than 16 bytes so far: they wait in partial_ for the next Feed.
    if (filled_ < kFrameSize) break;
    filled_ = 0;
    if (auto frame = DecodeFrame(partial_)) {
      out.push_back(*frame);
    } else {
      // Once bad, later Feed calls decode nothing, but frames decoded earlier in this call are
      // still returned.
      bad_ = true;
    }
  }
}

}  // namespace velmora::lobby
