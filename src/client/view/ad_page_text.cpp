/*
 * Turns an HTML page into one line of plain UTF-8 text in a single left-to-right scan, without
 * building a tree. Text bytes are copied as they come, and character references go through
 * reference and appendUtf8. Each tag reduces to an optional space plus a nesting counter, which
 * only non-void opening tags raise. Script and style bodies are skipped by searching for their end
 * tag. Both limits are checked inside the scan: depth on each opening tag and the clock every 4096
 * steps. The collected text then goes through a pass that runs white space together.
 */
#include "client/view/ad_page_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace velmora::client {
namespace {

// Elements that never hold others, so they open no level of nesting.
constexpr std::array<std::string_view, 16> kVoid = {"area", "base",  "br",   "col",    "embed", "hr",
                                                    "img",  "input", "link", "meta",   "param", "source",
                                                    "track", "wbr",  "!doctype", "keygen"};

// Elements inside a line of text: they do not part the words around them.
constexpr std::array<std::string_view, 17> kInline = {"a",    "abbr", "b",     "big", "code", "em",  "font",
                                                      "i",    "s",    "small", "span", "strike", "strong",
                                                      "sub",  "sup",  "u",     "tt"};

// Compares ASCII letters without regard to case and requires equal lengths. Converting to unsigned
// char keeps std::tolower defined for bytes above 0x7F.
bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isInline(std::string_view name);

bool isVoid(std::string_view name) {
  return std::any_of(kVoid.begin(), kVoid.end(), [&](std::string_view v) { return sameLetters(v, name); });
}

bool isInline(std::string_view name) {
  return std::any_of(kInline.begin(), kInline.end(), [&](std::string_view v) { return sameLetters(v, name); });
}

// Code point 0, values above 0x10FFFF and surrogates are written as U+FFFD. Example: 0xA9 becomes
// 0xC0|2 = 0xC2, then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character reference at html[i] ('&'); appends it and returns the
// index after it, or appends '&' alone when it is none we know.
std::size_t reference(std::string_view html, std::size_t i, std::string& out) {
  static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}, {"copy", 0xA9}};
  // A reference may be at most 9 characters between '&' and ';'. For example, "&#x10FFFF;" has its
  // ';' at i + 9 and is accepted.
  const std::size_t semi = html.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 10) {
    out += '&';
    return i + 1;
  }
  const std::string_view body = html.substr(i + 1, semi - i - 1);
  // A numeric reference needs '#' and at least one more character. "&#;" falls through to the name
  // lookup and ends as a bare '&'.
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    std::uint32_t c = 0;
    const std::string_view digits = body.substr(hex ? 2 : 1);
    bool ok = !digits.empty();
    for (char d : digits) {
      const int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(d))
                        ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                        : -1;
      // The range test runs before each multiply, so c is at most 0x10FFFF when multiplied and
      // c·16 + 15 still fits in 32 bits. A value that passes the range only after its last digit,
      // such as "&#1114112;" (0x110000), still reaches appendUtf8, which writes U+FFFD.
      if (v < 0 || c > 0x10FFFF) ok = false;
      if (!ok) break;
      c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
    }
    if (ok) {
      appendUtf8(out, c);
      return semi + 1;
    }
  }
  // Names are matched case-sensitively. nbsp becomes a plain space, so the final pass merges it
  // with the spaces around it.
  for (const auto& [name, c] : kNamed)
    if (body == name) {
      appendUtf8(out, c);
      return semi + 1;
    }
  // Only '&' is consumed; the main loop then copies the rest of the unknown reference as ordinary
  // text.
  out += '&';
  return i + 1;
}

}  // namespace

std::optional<std::string> AdvertPageText(std::string_view html, PageTextLimits limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
  std::string text;
  std::size_t depth = 0;
  std::size_t i = 0;
  int sinceClockCheck = 0;
  while (i < html.size()) {
    // The clock is read only once every 4096 loop steps to keep the cost of the time check low.
    if (++sinceClockCheck == 4096) {
      sinceClockCheck = 0;
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    }
    const char c = html[i];
    if (c == '&') {
      i = reference(html, i, text);
      continue;
    }
    if (c != '<') {
      text += c;
      ++i;
      continue;
    }
    // A comment with no "-->" consumes the rest of the page.
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const std::size_t close = html.find('>', i + 1);
    // Text gathered before the cut-off tag is still returned.
    if (close == std::string_view::npos) break;  // a tag cut off at the end
    std::string_view tag = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    const bool selfClosing = !tag.empty() && tag.back() == '/';
    const std::size_t nameEnd = std::min(tag.find_first_of(" \t\r\n/"), tag.size());
    const std::string_view name = tag.substr(0, nameEnd);
    // A '<' not followed by a letter or '!' still drops everything up to the next '>'. Example: "1
    // < 2 > 0" yields "1 0".
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '!')) {
      text += ' ';
      continue;
    }
    // "<b>He</b>llo" gives "Hello", while "<p>He</p>llo" gives "He llo".
    if (!isInline(name)) text += ' ';  // blocks and line breaks part the words
    if (closing) {
      // Closing tags are not matched by name. A stray closing tag at depth 0 leaves depth at 0.
      if (depth > 0) --depth;
      continue;
    }
    if (sameLetters(name, "script") || sameLetters(name, "style")) {
      if (selfClosing) continue;
      // Dropped unread up to its end tag.
      const std::string end = "</" + std::string(name);
      std::size_t at = i;
      for (;;) {
        at = html.find("</", at);
        // The end tag is matched by prefix without regard to case, so "</SCRIPT >" also ends the
        // body.
        if (at == std::string_view::npos || sameLetters(html.substr(at, end.size()), end)) break;
        at += 2;
      }
      // A script or style body without an end tag rejects the whole page, rather than letting its
      // body show as text.
      if (at == std::string_view::npos) return std::nullopt;
      const std::size_t endClose = html.find('>', at);
      i = endClose == std::string_view::npos ? html.size() : endClose + 1;
      continue;
    }
    // Void and self-closing elements never raise the depth, so "<br>" repeated any number of times
    // passes.
    if (selfClosing || isVoid(name)) continue;
    // With the default maxDepth of 256, the 257th element open at once makes the page fail.
    if (++depth > limits.maxDepth) return std::nullopt;
  }
  // White space run together, as the pane shows one paragraph.
  std::string simplified;
  simplified.reserve(text.size());
  bool space = false;
  // Leading white space is dropped because space is only set once something has been written.
  // Trailing white space is dropped because a space is only written in front of a following
  // character.
  for (char ch : text) {
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') {
      space = !simplified.empty();
      continue;
    }
    if (space) simplified += ' ';
    space = false;
    simplified += ch;
  }
  return simplified;
}

}  // namespace velmora::client
