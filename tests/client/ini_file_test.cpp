// Private-profile files in the program folder.
#include <gtest/gtest.h>

#include "client/connection/ini_file.h"
#include "fakes/fake_platform.h"
#include "wire/gbk.h"

namespace velmora::testing {
namespace {

using client::classIniFile;

class IniFile : public ::testing::Test {
 protected:
  fakes::FakeFiles files;
  classIniFile ini{files};
  void SetUp() override { ini.setINIFileName("\\info.qx"); }
};

TEST_F(IniFile, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )"), "");
  ini.WriteIniKey("juNum:1", "count( 0 )", "3");
  EXPECT_EQ(ini.GetIniKey("juNum:2", "count( 0 )"), "");
  EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 1 )"), "");
}

TEST_F(IniFile, SecondWriteReplacesAndNamesIgnoreCase) {
  ini.WriteIniKey("Chat", "Num", "1");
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
  EXPECT_EQ(*files.read("info.qx"), wire::utf8ToGbk("[chat]\r\n1=你好\r\n"));
}

TEST_F(IniFile, PhraseFileInKeyOrder) {
  files.files["chat.txt"] = wire::utf8ToGbk("[chat]\nnum=2\n1=快点吧\n2=  再来一局  \n");
  ini.setINIFileName("chat.txt");
  const int n = std::stoi(ini.GetIniKey("chat", "num"));
  std::vector<std::string> phrases;
  for (int i = 1; i <= n; ++i) phrases.push_back(ini.GetIniKey("chat", std::to_string(i)));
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
  EXPECT_EQ(ini.GetIniKey("s", "k"), "old");
}

TEST(IniJoinPath, BackslashesCollapse) {
  EXPECT_EQ(classIniFile::JoinPath("C:\\game\\\\", "\\info.qx"), classIniFile::JoinPath("C:\\game", "info.qx"));
  EXPECT_EQ(classIniFile::JoinPath("C:\\game", "info.qx"), "C:\\game\\info.qx");
}

}  // namespace
}  // namespace velmora::testing
