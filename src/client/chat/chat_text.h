// The chat's text rules: the word filter, the history's line wrapping, and
// character-wise cutting. Texts are UTF-8; a "character" is one code point,
// as the chat box counts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::client::chat {

// Removes every occurrence of each filtered word, in the list's order.
std::string filterText(std::string_view text);

// A character is narrow (one column) when its code is a single byte.
bool isNarrowChar(char32_t c);

// The history's lines for `text` at `width` columns: the first line as it
// is, every following line led by a space.
std::vector<std::string> wrapChatLine(std::string_view text, int width);

std::size_t charCount(std::string_view text);
std::string firstChars(std::string_view text, std::size_t count);
std::string dropChars(std::string_view text, std::size_t count);
// Every occurrence of `from` replaced by `to` (nothing when `from` is empty).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Control characters (line breaks, escapes) become spaces: a received line is
// shown as one line of plain text.
std::string plainLine(std::string_view text);
std::string trimSpaces(std::string_view text);

}  // namespace velmora::client::chat
