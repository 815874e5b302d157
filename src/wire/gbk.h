// Conversion between the UTF-8 text used inside the programs and the code
// page 936 (GBK) bytes used on the wire.
#pragma once

#include <string>
#include <string_view>

namespace velmora::wire {

// GBK bytes -> UTF-8. A byte sequence that is not valid GBK is replaced
// character by character with U+FFFD, so a hostile packet cannot stop a
// caller from showing the rest of the text.
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 -> GBK. A character GBK cannot represent becomes '?'.
std::string utf8ToGbk(std::string_view utf8);

// Number of characters in a UTF-8 string (code points), and its first n
// characters, never cutting a multi-byte sequence.
std::size_t utf8Length(std::string_view utf8);
std::string_view utf8Prefix(std::string_view utf8, std::size_t characters);

}  // namespace velmora::wire
