// Texts inside packets. Single-byte text: one character per byte. Double-byte
// text: a byte of 0x80 or more starts a two-byte GBK character with the next
// byte. Both end at the first zero byte or at the end of their field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "wire/packet.h"

namespace velmora::wire {

struct Field {
  std::size_t offset;
  std::size_t length;
};

// Raw bytes of a text field up to its terminator. Fields are clamped to the
// packet, so a wrong field description can never read past byte 271.
std::string_view rawSingleByteText(const Packet& p, Field f);
// Same for double-byte text: a lead byte in the field's last position is
// dropped, since its trail byte lies outside the field.
std::string_view rawDoubleByteText(const Packet& p, Field f);

// Decoded to UTF-8.
std::string readSingleByteText(const Packet& p, Field f);
std::string readDoubleByteText(const Packet& p, Field f);

// Writes `utf8` as GBK into the field, never splitting a two-byte character
// and never writing past the field; the rest of the field is zeroed.
// Returns the number of bytes of text written.
std::size_t writeText(Packet& p, Field f, std::string_view utf8);
// Writes bytes as they are (plain ASCII fields such as account names).
std::size_t writeRawText(Packet& p, Field f, std::string_view bytes);

}  // namespace velmora::wire
