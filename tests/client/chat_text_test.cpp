// The chat's text rules: history wrapping, the word filter, plain lines.
#include "client/chat/chat_text.h"

#include <gtest/gtest.h>

namespace velmora::client::chat {
namespace {

std::string repeat(std::string_view unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// Characters k..m (1-based) of a line made of single distinct wide characters.
std::string wideRange(int from, int to) {
  std::string s;
  // Odd positions get one character and even ones the other, so a range matches the same positions
  // cut from a longer line.
  for (int i = from; i <= to; ++i) s += i % 2 ? "牌" : "王";
  return s;
}

TEST(ChatTextTest, WrapsTheHistoryAtItsWidthCountingWideCharactersTwice) {
  const std::string wide50 = wideRange(1, 50);
  // The first line holds 23 two-column characters (46 columns); each later line is led by a space
  // and holds 21, leaving 6 for the last.
  EXPECT_EQ(wrapChatLine(wide50, 44),
            (std::vector<std::string>{wideRange(1, 23), " " + wideRange(24, 44), " " + wideRange(45, 50)}));
  const std::string narrow46 = repeat("x", 45) + "y";
  // Forty-five narrow characters still fit one line; the 46th moves to a space-led second line.
  EXPECT_EQ(wrapChatLine(narrow46, 44), (std::vector<std::string>{repeat("x", 45), " y"}));
  EXPECT_EQ(wrapChatLine(repeat("x", 45), 44), (std::vector<std::string>{repeat("x", 45)}));
  EXPECT_TRUE(wrapChatLine("", 44).empty());
  // The embedded zero ends the text.
  EXPECT_EQ(wrapChatLine(std::string("ab\0cd", 5), 44), (std::vector<std::string>{"ab"}));
}

TEST(ChatTextTest, FilterRemovesEveryOccurrenceLongerEntriesFirst) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"你他妈的快点", "你快点"},       // not left as 他
      {"妈的妈的", ""},
      {"what the fuck, shit", "what the , "},
      {"Fuck stays", "Fuck stays"},  // case-sensitive
      {"纳粹王八蛋", ""},
      {"好牌", "好牌"},
  };
  for (const auto& c : cases) EXPECT_EQ(filterText(c.in), c.out) << c.in;
}

TEST(ChatTextTest, ReceivedTextIsOneLineOfPlainCharacters) {
  // Each control character, escape and DEL included, becomes one space; the printable "[2J" stays.
  EXPECT_EQ(plainLine("a\nb\r\x1b[2Jc\x7f"), "a b  [2Jc ");
  EXPECT_EQ(plainLine("好\u2028牌"), "好 牌");
  EXPECT_EQ(firstChars("好牌好牌", 3), "好牌好");
  // Eight characters are counted, not bytes, so everything before "hi" goes.
  EXPECT_EQ(dropChars("你对Bob说 ：hi", 8), "hi");
  EXPECT_EQ(replaceAll("alice对alice", "alice", "你"), "你对你");
  EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace velmora::client::chat
