// Which folders the client reads its shipped files from and keeps the
// player's own in: a build tree, an installed client, VELMORA_PROGRAM_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "program_folders.h"

namespace velmora::client::qt {
namespace {

// Returns true only if the file opened for writing and every byte went out; a short write counts
// as failure.
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(ProgramFolders, BuildTreeInstalledAndOverride) {
  QTemporaryDir top;
  ASSERT_TRUE(top.isValid());
  // Two roots under one temporary folder: prefix looks like an installed tree with bin, games and
  // share/velmora/program, while build looks like a build tree with only bin.
  const QString prefix = top.filePath("usr"), build = top.filePath("build");
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/games") &&
              QDir().mkpath(prefix + "/share/velmora/program") &&
              QDir().mkpath(build + "/bin"));
  const QString share = prefix + "/share/velmora/program";
  struct Case {
    const char* what;
    QString executableFolder, programDir, xdgDataHome;
    ProgramFolders expected;
  };
  // Each case gives the executable's folder, VELMORA_PROGRAM_DIR and XDG_DATA_HOME, then the
  // expected {shipped, player, installed}. With no usable XDG_DATA_HOME, the player folder falls
  // back to /home/pat/.local/share/velmora.
  const Case cases[] = {
      {"build tree", build + "/bin", "", "/x/data", {build + "/bin", build + "/bin", false}},
      {"installed", prefix + "/bin", "", "/x/data", {share, "/x/data/velmora", true}},
      {"installed in games/", prefix + "/games", "", "/x/data", {share, "/x/data/velmora", true}},
      {"installed, no XDG_DATA_HOME", prefix + "/bin", "", "", {share, "/home/pat/.local/share/velmora", true}},
      {"installed, a relative XDG_DATA_HOME is ignored", prefix + "/bin", "", "rel",
       {share, "/home/pat/.local/share/velmora", true}},
      {"VELMORA_PROGRAM_DIR wins", prefix + "/bin", "/own", "/x/data", {"/own", "/own", false}},
      // A bin/ folder without share/velmora beside it is no installation.
      {"other prefix", top.filePath("bin"), "", "/x/data", {top.filePath("bin"), top.filePath("bin"), false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The home folder is passed in, so the results do not depend on the HOME of the machine
    // running the test.
    const ProgramFolders f = ResolveProgramFolders(c.executableFolder, c.programDir, c.xdgDataHome, "/home/pat");
    // The paths are compared as std::string, so a mismatch prints both paths.
    EXPECT_EQ(f.shipped.toStdString(), c.expected.shipped.toStdString());
    EXPECT_EQ(f.player.toStdString(), c.expected.player.toStdString());
    EXPECT_EQ(f.installed, c.expected.installed);
  }
}

TEST(ProgramFolders, ThePlayersFolderIsMadeOnceWithTheShippedPhrasesInGbk) {
  QTemporaryDir top;
  ASSERT_TRUE(top.isValid());
  const QString shipped = top.filePath("share/program"), player = top.filePath("data/velmora");
  ASSERT_TRUE(QDir().mkpath(shipped));
  ASSERT_TRUE(writeFile(shipped + "/chat.txt", "[chat]\nnum=1\n1=\xe4\xbd\xa0\xe5\xa5\xbd\n"));  // 你好
  // The shipped copy is made read-only, so the writability check below shows that the player's
  // copy does not take the shipped file's permissions.
  QFile::setPermissions(shipped + "/chat.txt", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const ProgramFolders folders{shipped, player, true};

  ASSERT_TRUE(PreparePlayerFolder(folders));
  QFile chat(player + "/chat.txt");
  ASSERT_TRUE(chat.open(QIODevice::ReadOnly));
  // Per the test's name, the phrase line is expected re-encoded into GBK, while the section and
  // count lines pass through unchanged.
  EXPECT_EQ(chat.readAll(), QByteArray("[chat]\nnum=1\n1=\xc4\xe3\xba\xc3\n"));
  chat.close();
  EXPECT_TRUE(QFileInfo(player + "/chat.txt").isWritable()) << "the player's copy is the player's to edit";
  // The player's folder must not be readable by group or others.
  EXPECT_EQ(QFileInfo(player).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

  // The player's own phrases, or their removal, stay: it is copied only once.
  ASSERT_TRUE(QFile::remove(player + "/chat.txt"));
  // A second call on an existing folder still succeeds but does not copy the file again.
  ASSERT_TRUE(PreparePlayerFolder(folders));
  EXPECT_FALSE(QFileInfo::exists(player + "/chat.txt"));

  // A folder that cannot be made is reported.
  const QString blocked = top.filePath("file");
  ASSERT_TRUE(writeFile(blocked, "x"));
  // The player folder's parent is a plain file, so the folder cannot be created and the call must
  // return false.
  EXPECT_FALSE(PreparePlayerFolder({shipped, blocked + "/velmora", true}));
}

}  // namespace
}  // namespace velmora::client::qt
