// Amounts as the seat and settlement packets carry them: unsigned 64-bit
// little-endian numbers, held as doubles (a number with its top bit set is
// just a large amount), and written as whole decimal numbers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "wire/packet.h"

namespace velmora::client {

// Bytes offset..offset+7, accumulated from the most significant (the highest
// offset) down.
inline double ReadAmount64(const wire::Packet& packet, std::size_t offset) {
  double value = 0;
  for (std::size_t i = 8; i-- > 0;) value = value * 256 + packet[offset + i];
  return value;
}

// The whole number a double holds, in plain decimal digits ("-300",
// "18446744073709551616"). The text is made from the double itself, never
// through a 64-bit integer, so no sum of amounts can wrap round or overflow.
inline std::string WholeNumber(double value) {
  if (value == 0) return "0";  // no "-0"
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace velmora::client
