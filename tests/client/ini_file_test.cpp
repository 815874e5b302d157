// Private-profile files in the program folder.
#include <gtest/gtest.h>

#include <functional>

#include "client/connection/ini_file.h"
#include "fakes/fake_platform.h"
#include "wire/gbk.h"

namespace velmora::testing {
namespace {

using client::classIniFile;

// The file name starts with a backslash, yet the file lands under "info.qx", since joining
// collapses the separators.
class IniFile : public ::testing::Test {
 protected:
  fakes::FakeFiles files;
  classIniFile ini{files};
  void SetUp() override { ini.setINIFileName("\\info.qx"); }
};

TEST_F(IniFile, MissingFileSectionOrKeyReadsEmpty) {
  // A missing file reads as empty, as do an absent section and an absent key in a file that
  // exists.
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )"), "");
  ini.WriteIniKey("juNum:1", "count( 0 )", "3");
  EXPECT_EQ(ini.GetIniKey("juNum:2", "count( 0 )"), "");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 1 )"), "");
}

TEST_F(IniFile, SecondWriteReplacesAndNamesIgnoreCase) {
  ini.WriteIniKey("Chat", "Num", "1");
  // Names match ignoring case; the rewrite replaces the key's spelling but keeps the section's,
  // and keeps the value's spaces in the file while the read trims them.
  ini.WriteIniKey("chat", "num", " 2 ");
  EXPECT_EQ(ini.GetIniKey("CHAT", "NUM"), "2");
  const std::string text = *files.read("info.qx");
  EXPECT_EQ(text, "[Chat]\r\nnum= 2 \r\n");
}

TEST_F(IniFile, DeletingKeysAndSections) {
  ini.WriteIniKey("juNum:1", "a", "1");
  ini.WriteIniKey("juNum:1", "b", "2");
  ini.WriteIniKey("juNum:2", "a", "3");
  ini.DelIniKey("juNum:1", "a");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "a"), "");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "b"), "2");
  ini.DelIniSec("JUNUM:1");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "b"), "");
  EXPECT_EQ(ini.GetIniKey("juNum:2", "a"), "3");
}

TEST_F(IniFile, ChineseValuesAreStoredInCodePage936) {
  ini.WriteIniKey("chat", "1", "你好");
  EXPECT_EQ(ini.GetIniKey("chat", "1"), "你好");
  // The file holds code page 936 bytes while the reads and writes use UTF-8.
  EXPECT_EQ(*files.read("info.qx"), wire::utf8ToGbk("[chat]\r\n1=你好\r\n"));
}

TEST_F(IniFile, PhraseFileInKeyOrder) {
  // Lines end in "\n" alone here; num gives how many numbered phrases follow, and std::stoi would
  // throw if it were missing.
  files.files["chat.txt"] = wire::utf8ToGbk("[chat]\nnum=2\n1=快点吧\n2=  再来一局  \n");
  ini.setINIFileName("chat.txt");
  const int n = std::stoi(ini.GetIniKey("chat", "num"));
  std::vector<std::string> phrases;
  for (int i = 1; i <= n; ++i) phrases.push_back(ini.GetIniKey("chat", std::to_string(i)));
  // The spaces around the second phrase are trimmed.
  EXPECT_EQ(phrases, (std::vector<std::string>{"快点吧", "再来一局"}));
}

TEST_F(IniFile, LongValueIsCutAndZerosRemoved) {
  std::string value(1500, 'v');
  value[3] = '\0';
  ini.WriteIniKey("s", "k", value);
  const std::string read = ini.GetIniKey("s", "k");
  EXPECT_EQ(read.size(), 1022u);  // 1023 characters, one of them a zero
}

TEST_F(IniFile, UnwritableFileKeepsItsContent) {
  ini.WriteIniKey("s", "k", "old");
  files.readOnly = true;
  ini.WriteIniKey("s", "k", "new");
  // The write into a read-only file changes nothing.
  EXPECT_EQ(ini.GetIniKey("s", "k"), "old");
}

// A file another program left behind: bytes that are not GBK, a comment,
// lines ended by "\n" alone and a last line without a line break. Every edit
// changes its own line and nothing else.
std::string editedRecord(const std::string& from, const std::string& to) {
  std::string record = "; \x80\xff kept as they are\r\n"
                       "[juNum:1]\r\n"
                       "count( 0 )=2\r\n"
                       "count( 0 )( 0 )=" +
                       wire::utf8ToGbk("地主") +
                       "\xfe\x7f\r\n"
                       "\r\n"
                       "[Other]\n"
                       "x=\x81\n"
                       "y=1";
  // With no text to find, the change is to add `to` at the end.
  if (from.empty()) return record + to;
  const std::size_t at = record.find(from);
  // If the text is absent the test fails here, and replace at npos then throws std::out_of_range.
  EXPECT_NE(at, std::string::npos) << from;
  return record.replace(at, from.size(), to);
}

TEST_F(IniFile, EditsLeaveEveryOtherByteOfTheFile) {
  struct Case {
    const char* what;
    std::function<void(classIniFile&)> edit;
    std::string from, to;  // the only change to the file; empty `from` appends
  };
  const Case cases[] = {
      {"replace a key", [](classIniFile& f) { f.WriteIniKey("JUNUM:1", "count( 0 )", "3"); }, "count( 0 )=2",
       "count( 0 )=3"},
      {"add a key before the blank line", [](classIniFile& f) { f.WriteIniKey("junum:1", "count( 1 )", "0"); },
       "\xfe\x7f\r\n", "\xfe\x7f\r\ncount( 1 )=0\r\n"},
      {"add a key after a last line without a break",
       [](classIniFile& f) { f.WriteIniKey("other", "z", "牌"); }, "y=1", "y=1\r\nz=" + wire::utf8ToGbk("牌") + "\r\n"},
      {"add a section", [](classIniFile& f) { f.WriteIniKey("juNum:2", "count( 0 )", "1"); }, "",
       "\r\n[juNum:2]\r\ncount( 0 )=1\r\n"},
      {"append a whole section",
       [](classIniFile& f) {
         // The section name and key names lose surrounding spaces, tabs and line breaks; values
         // keep their spaces, a line break inside one becomes two spaces, and an empty value still
         // writes "key=".
         client::IniSectionText section(" juNum:2\t");
         section.add("count( 0 )", "2");
         section.add(" count( 0 )( 0 )\r\n", "  地主 ×2\r\nx=1");
         section.add("牌\n", "");
         f.AppendIniSection(section);
       },
       "",
       "\r\n[juNum:2]\r\ncount( 0 )=2\r\ncount( 0 )( 0 )=" + wire::utf8ToGbk("  地主 ×2") + "  x=1\r\n" +
           wire::utf8ToGbk("牌") + "=\r\n"},
      {"delete a key", [](classIniFile& f) { f.DelIniKey("Other", "X"); }, "x=\x81\n", ""},
      {"delete a section with its blank line", [](classIniFile& f) { f.DelIniSec("juNum:1"); },
       "[juNum:1]\r\ncount( 0 )=2\r\ncount( 0 )( 0 )=" + wire::utf8ToGbk("地主") + "\xfe\x7f\r\n\r\n", ""},
  };
  // Each case starts from the untouched record and compares the whole file, so any byte changed
  // outside the one substitution fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files.files["info.qx"] = editedRecord("", "");
    c.edit(ini);
    EXPECT_EQ(files.files["info.qx"], editedRecord(c.from, c.to));
  }
  files.files["info.qx"] = editedRecord("", "");
  // Read back, the two trailing bytes give a replacement character and 0x7f.
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )( 0 )"), "地主\uFFFD\x7f");
}

TEST_F(IniFile, TwoByteNamesCompareExactly) {
  // In GBK the second byte of a character may be an ASCII letter or ']'.
  const std::string upper = wire::gbkToUtf8("\x81\x41"), lower = wire::gbkToUtf8("\x81\x61");
  const std::string bracket = wire::gbkToUtf8("\x81\x5d");
  // Case is ignored only for single-byte letters: a two-byte name differing in its second byte is
  // a different name, and a ']' second byte does not end the section header.
  ini.WriteIniKey(upper, "k", "upper");
  ini.WriteIniKey(bracket, upper, "bracket");
  EXPECT_EQ(ini.GetIniKey(upper, "k"), "upper");
  EXPECT_EQ(ini.GetIniKey(lower, "k"), "");
  EXPECT_EQ(ini.GetIniKey(bracket, upper), "bracket");
  EXPECT_EQ(ini.GetIniKey(bracket, lower), "");
}

TEST_F(IniFile, ALineBreakInAValueCannotForgeAnotherKey) {
  ini.WriteIniKey("juNum:1", "count( 0 )( 0 )", "a\r\n[juNum:9]\r\ncount( 0 )=1");
  EXPECT_EQ(ini.GetIniKey("juNum:9", "count( 0 )"), "");
  // Each CR and LF becomes a space, so the value stays one line and no [juNum:9] section appears.
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )( 0 )"), "a  [juNum:9]  count( 0 )=1");
}

TEST(IniJoinPath, BackslashesCollapse) {
  // Extra backslashes at the join collapse to one separator.
  EXPECT_EQ(classIniFile::JoinPath("C:\\game\\\\", "\\info.qx"), classIniFile::JoinPath("C:\\game", "info.qx"));
  EXPECT_EQ(classIniFile::JoinPath("C:\\game", "info.qx"), "C:\\game\\info.qx");
}

}  // namespace
}  // namespace velmora::testing
