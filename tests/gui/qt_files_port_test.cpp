// The Qt files port on a real folder: which file a name means, and writes
// that never leave a file half-written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "client/connection/ini_file.h"
#include "qt_ports.h"

namespace velmora::client::qt {
namespace {

std::string bytesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

TEST(FilesPortQt, NamesAreInTheProgramFolderUnlessAbsolute) {
  QTemporaryDir program, elsewhere;
  ASSERT_TRUE(program.isValid() && elsewhere.isValid());
  const std::string other = elsewhere.path().toStdString();
  struct Case {
    std::string name;
    QString path;
  };
  const Case cases[] = {
      {"\\info.qx", program.filePath("info.qx")},
      {"chat.txt", program.filePath("chat.txt")},
      {other + "/info.qx", elsewhere.filePath("info.qx")},
      // How the client's callers name a file: the program folder joined to it.
      {classIniFile::JoinPath(other, "\\record.qx"), elsewhere.filePath("record.qx")},
  };
  FilesPortQt files(program.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = "content of " + c.name;
    ASSERT_TRUE(files.write(c.name, content));
    EXPECT_EQ(bytesOf(c.path), content);
    EXPECT_EQ(files.read(c.name), content);
    EXPECT_TRUE(files.exists(c.name));
    EXPECT_TRUE(files.remove(c.name));
    EXPECT_FALSE(QFile::exists(c.path));
  }
  EXPECT_TRUE(QDir(program.path()).isEmpty()) << "an absolute name landed under the program folder";
}

// A file size limit cuts the write short the way a full disk would.
TEST(FilesPortQt, AWriteCutShortLeavesTheOldFileWhole) {
  QTemporaryDir program;
  ASSERT_TRUE(program.isValid());
  FilesPortQt files(program.path());
  ASSERT_TRUE(files.write("\\info.qx", "[juNum:1]\r\ncount( 0 )=1\r\n"));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = files.write("\\info.qx", std::string(100000, 'n'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(files.read("\\info.qx"), "[juNum:1]\r\ncount( 0 )=1\r\n");
  EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"info.qx"})
      << "the temporary file was left behind";
}

}  // namespace
}  // namespace velmora::client::qt
