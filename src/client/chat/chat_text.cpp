/*
 * Text helpers for the chat that work on UTF-8 code points. chars() splits a text into records
 * that hold each code point and its bytes, sized step by step by sequenceLength. wrapChatLine and
 * plainLine walk those records, and join puts a range of them back together. filterText strips the
 * listed words through replaceAll, while the counting and cutting helpers hand off to the wire
 * library's UTF-8 functions. No state is kept between calls.
 */
#include "client/chat/chat_text.h"

#include <algorithm>
#include <array>

#include "wire/gbk.h"

namespace velmora::client::chat {
namespace {

// Fifteen entries: four names of dictators, one movement, eight Chinese
// vulgarities (a longer entry before one it contains) and two English swear
// words. Matching is case-sensitive.
constexpr std::array<std::string_view, 15> kFilteredWords = {
    "希特勒", "墨索里尼", "东条英机", "波尔布特", "纳粹",
    "他妈的", "妈的",     "操你妈",   "傻逼",     "王八蛋", "混蛋", "贱人", "滚蛋",
    "fuck",   "shit",
};

// The lead byte's high bits give the length: 110xxxxx means two bytes, 1110xxxx three and 11110xxx
// four. Continuation bytes and any other lead count as one byte, so every step moves forward.
std::size_t sequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

struct Char {
  std::string_view bytes;
  char32_t code;
};

std::vector<Char> chars(std::string_view text) {
  std::vector<Char> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A sequence cut short by the end of the text takes only the bytes that are left. The mask
    // 0x7F >> n keeps the lead's payload bits, so E4 B8 AD builds 0x4, then 0x138, then 0x4E2D.
    const std::size_t n = std::min(sequenceLength(lead), text.size() - i);
    char32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back({text.substr(i, n), code});
    i += n;
  }
  return out;
}

std::string join(const std::vector<Char>& cs, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < cs.size(); ++i) s += cs[i].bytes;
  return s;
}

}  // namespace

std::string filterText(std::string_view text) {
  std::string out(text);
  for (std::string_view word : kFilteredWords) out = replaceAll(out, word, "");
  return out;
}

bool isNarrowChar(char32_t c) { return c < 0x80; }

// The break test runs before the current character's width is added, so a line ends once the
// columns counted so far reach the width: "abcdefgh" at width 4 gives "abcde" and " fgh".
std::vector<std::string> wrapChatLine(std::string_view text, int width) {
  std::vector<Char> cs = chars(text);
  // The usable length ends at the first NUL.
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (cs[i].code == 0) cs.resize(i);
  std::vector<std::string> lines;
  const std::size_t length = cs.size();
  std::size_t start = 1;  // 1-based, as the rule is written
  int columns = 0;
  for (std::size_t i = 1; i <= length; ++i) {
    const bool last = i == length;
    if (last || columns >= width) {
      if (start == 1) {
        lines.push_back(join(cs, 0, i));
        start = i + 1;
      } else if (last) {
        lines.push_back(" " + join(cs, start - 1, i));
      } else {
        lines.push_back(" " + join(cs, start - 1, i - 1));
        start = i;
      }
      columns = 0;
    }
    columns += isNarrowChar(cs[i - 1].code) ? 1 : 2;
  }
  return lines;
}

std::size_t charCount(std::string_view text) { return wire::utf8Length(text); }

std::string firstChars(std::string_view text, std::size_t count) {
  return std::string(wire::utf8Prefix(text, count));
}

std::string dropChars(std::string_view text, std::size_t count) {
  return std::string(text.substr(wire::utf8Prefix(text, count).size()));
}

// The search resumes after each replaced occurrence, so hits never overlap: replacing "aa" in
// "aaa" keeps the last "a".
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out += text.substr(at, hit - at);
    out += to;
  }
  out += text.substr(at);
  return out;
}

std::string plainLine(std::string_view text) {
  std::string out;
  for (const Char& c : chars(text)) {
    if (c.code < 0x20 || c.code == 0x7F || (c.code >= 0x80 && c.code < 0xA0) || c.code == 0x2028 || c.code == 0x2029)
      out += ' ';
    else
      out += c.bytes;
  }
  return out;
}

std::string trimSpaces(std::string_view text) {
  // Only the space character is trimmed; an empty or all-space text gives an empty string.
  const std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

}  // namespace velmora::client::chat
