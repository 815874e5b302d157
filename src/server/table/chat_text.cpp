#include "server/table/chat_text.h"

#include "wire/gbk.h"
#include "wire/text.h"

namespace velmora::server {

std::string relayableChatText(const wire::Packet& packet) {
  // The single-byte reading stops at the first zero; the double-byte one
  // would take a lead byte and the zero after it as one character and read
  // on past the end of the text.
  const std::string_view raw = wire::rawSingleByteText(packet, wire::Field{16, 200});
  // Through UTF-8 and back: invalid sequences come back as '?', a lead byte
  // without its trail byte included.
  return wire::utf8ToGbk(wire::gbkToUtf8(raw));
}

}  // namespace velmora::server
