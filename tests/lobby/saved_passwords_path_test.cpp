// Where orsetta keeps the passwords it remembers, and the move of the file
// it kept before in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lobby/saved_passwords.h"

namespace {

using velmora::lobby::DefaultSavedPasswordsPath;

// Each case calls DefaultSavedPasswordsPath with a config home and a home folder. A non-empty
// config home gets "/velmora/passwords" appended. Otherwise the home folder gets
// "/.config/velmora/passwords". With neither, the result is the empty string.
TEST(SavedPasswordsPath, FollowsTheConfigHomeThenTheHomeFolder) {
  struct Case {
    const char* xdgConfigHome;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/config", "/home/ann", "/x/config/velmora/passwords"},
      {"", "/home/ann", "/home/ann/.config/velmora/passwords"},  // set but empty counts as unset
      {nullptr, "/home/ann", "/home/ann/.config/velmora/passwords"},
      {nullptr, nullptr, ""},
  };
  // The failure message names both inputs and prints "(unset)" for a null pointer, because
  // streaming a null char pointer is undefined.
  for (const Case& c : cases)
    EXPECT_EQ(DefaultSavedPasswordsPath(c.xdgConfigHome, c.home), c.expected)
        << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace

namespace {

using velmora::lobby::MoveSavedPasswords;
using velmora::lobby::OldSavedPasswordsPath;
using velmora::lobby::PasswordsMove;
using velmora::lobby::SavedPasswords;

// Each test gets a fresh temporary folder, root_, which serves as the config home with no home
// folder. TearDown deletes the whole tree again.
class OldPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char name[] = "/tmp/old-passwords-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    from_ = OldSavedPasswordsPath(root_.c_str(), nullptr);
    // By the first case of the path test, to_ is root_ + "/velmora/passwords".
    to_ = DefaultSavedPasswordsPath(root_.c_str(), nullptr);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void WriteOld(const std::string& text, mode_t mode) {
    // The ofstream below creates no folders, so the old folder is made first.
    std::filesystem::create_directories(std::filesystem::path(from_).parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before chmod runs.
    std::ofstream(from_) << text;
    // Setting the mode after writing makes it exact, whatever the process umask is.
    ASSERT_EQ(::chmod(from_.c_str(), mode), 0);
  }
  static mode_t Mode(const std::string& path) {
    struct stat s {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A
    // failed stat gives 0, so a missing path never matches 0600 or 0700.
    return ::stat(path.c_str(), &s) == 0 ? (s.st_mode & 07777) : 0;
  }

  std::string root_, from_, to_;
};

TEST_F(OldPasswords, AreMovedOnceToTheGameFolderReadableOnlyByTheUser) {
  EXPECT_EQ(from_, root_ + "/orsetta/passwords");
  // Running the move with an old file at 0600 and again at 0644 shows that the new file ends up at
  // 0600 either way.
  for (mode_t mode : {0600, 0644}) {
    // Clearing the new folder between runs makes the second run a fresh move again (Moved), not a
    // join (Merged).
    std::filesystem::remove_all(root_ + "/velmora");
    // Each line holds an address, a user name and a password, separated by tabs.
    WriteOld("https://a:1\tann\tsecret one\nhttps://b:2\tann\tsecret two\n", mode);
    EXPECT_EQ(MoveSavedPasswords(from_, to_), PasswordsMove::Moved);
    EXPECT_FALSE(std::filesystem::exists(from_));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/orsetta")) << "the emptied old folder stays behind";
    EXPECT_EQ(Mode(to_), 0600u) << "old mode " << std::oct << mode;
    EXPECT_EQ(Mode(root_ + "/velmora"), 0700u);
    SavedPasswords saved(to_);
    EXPECT_EQ(saved.Find("https://a:1", "ann"), "secret one");
    EXPECT_EQ(saved.Find("https://b:2", "ann"), "secret two");
    // Once moved there is nothing left to move.
    EXPECT_EQ(MoveSavedPasswords(from_, to_), PasswordsMove::Nothing);
    EXPECT_EQ(saved.Find("https://a:1", "ann"), "secret one");
  }
}

// A SavedPasswords object created before the move must see the joined entries afterwards. On the
// clash for a:1/ann the destination keeps "newer", and the entry only the old file has is added.
TEST_F(OldPasswords, JoinAnExistingFileWhoseOwnEntriesWin) {
  SavedPasswords saved(to_);
  ASSERT_TRUE(saved.Save("https://a:1", "ann", "newer"));
  WriteOld("https://a:1\tann\tolder\nhttps://c:3\tbo\tonly old\n", 0600);
  std::filesystem::create_directories(root_ + "/orsetta/other");  // the folder keeps what is not ours
  EXPECT_EQ(MoveSavedPasswords(from_, to_), PasswordsMove::Merged);
  EXPECT_EQ(saved.Find("https://a:1", "ann"), "newer");
  EXPECT_EQ(saved.Find("https://c:3", "bo"), "only old");
  EXPECT_FALSE(std::filesystem::exists(from_));
  // The old folder is removed only when the move leaves it empty.
  EXPECT_TRUE(std::filesystem::exists(root_ + "/orsetta/other"));
  EXPECT_EQ(Mode(to_), 0600u);
}

TEST_F(OldPasswords, WithoutAnOldFileNothingIsMadeAndADirectoryIsNotTaken) {
  EXPECT_EQ(MoveSavedPasswords(from_, to_), PasswordsMove::Nothing);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/velmora"));
  // A directory at the old file's path is not a password file: the move leaves it in place and
  // reports Nothing.
  std::filesystem::create_directories(from_);  // not a file
  EXPECT_EQ(MoveSavedPasswords(from_, to_), PasswordsMove::Nothing);
  EXPECT_TRUE(std::filesystem::is_directory(from_));
}

}  // namespace
