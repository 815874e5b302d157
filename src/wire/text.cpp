/*
 * Reads and writes zero-terminated text fields of a Packet, clamping each field to the packet
 * before touching bytes. The raw readers scan to the terminator, and the read functions decode
 * that GBK to UTF-8. writeText encodes UTF-8 to GBK, cuts at a character boundary and hands off to
 * writeRawText, which zero-fills the field's rest.
 */
#include "wire/text.h"

#include <algorithm>

#include "wire/gbk.h"

namespace velmora::wire {
namespace {

Field clamp(Field f) {
  // For example, {260, 20} becomes {260, 12}, and an offset of 272 or more becomes an empty field.
  if (f.offset >= kPacketSize) return {kPacketSize, 0};
  return {f.offset, std::min(f.length, kPacketSize - f.offset)};
}

std::string_view view(const Packet& p, std::size_t offset, std::size_t length) {
  return {reinterpret_cast<const char*>(p.bytes.data()) + offset, length};
}

}  // namespace

std::string_view rawSingleByteText(const Packet& p, Field f) {
  f = clamp(f);
  std::size_t n = 0;
  while (n < f.length && p[f.offset + n] != 0) ++n;
  return view(p, f.offset, n);
}

std::string_view rawDoubleByteText(const Packet& p, Field f) {
  f = clamp(f);
  std::size_t n = 0;
  while (n < f.length && p[f.offset + n] != 0) {
    if (p[f.offset + n] >= 0x80) {
      // A lead byte steps over its trail byte unchecked, so a zero trail byte stays in the text.
      // For a length 4 field holding 'a', B0 A1, C4, the result is 3 bytes.
      if (n + 1 >= f.length) break;
      n += 2;
    } else {
      n += 1;
    }
  }
  return view(p, f.offset, n);
}

std::string readSingleByteText(const Packet& p, Field f) { return gbkToUtf8(rawSingleByteText(p, f)); }

std::string readDoubleByteText(const Packet& p, Field f) { return gbkToUtf8(rawDoubleByteText(p, f)); }

std::size_t writeRawText(Packet& p, Field f, std::string_view bytes) {
  f = clamp(f);
  std::size_t n = std::min(bytes.size(), f.length);
  // Every byte of the field is written, so no earlier text survives past n. There is no character
  // check, so the cut falls exactly at the field length.
  for (std::size_t i = 0; i < f.length; ++i) p[f.offset + i] = i < n ? static_cast<std::uint8_t>(bytes[i]) : 0;
  return n;
}

std::size_t writeText(Packet& p, Field f, std::string_view utf8) {
  f = clamp(f);
  std::string gbk = utf8ToGbk(utf8);
  // Cut at a character boundary that fits the field.
  std::size_t n = 0;
  while (n < gbk.size()) {
    std::size_t step = static_cast<unsigned char>(gbk[n]) >= 0x80 ? 2 : 1;
    // A lead byte left without its trail byte at the end of the converted text is also dropped.
    // For a length 5 field and GBK "ab" plus two double-byte characters, n stops at 4.
    if (n + step > f.length || n + step > gbk.size()) break;
    n += step;
  }
  return writeRawText(p, f, std::string_view(gbk).substr(0, n));
}

}  // namespace velmora::wire
