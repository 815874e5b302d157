// Where orsetta keeps the passwords it remembers.
#include <gtest/gtest.h>

#include "lobby/saved_passwords.h"

namespace {

using velmora::lobby::DefaultSavedPasswordsPath;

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
  for (const Case& c : cases)
    EXPECT_EQ(DefaultSavedPasswordsPath(c.xdgConfigHome, c.home), c.expected)
        << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
