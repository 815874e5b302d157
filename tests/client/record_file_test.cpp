// The round record file info.qx read back into the score sheet from the
// history: a damaged record shows what it can, quickly.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

TEST_F(ClientTest, ARecordClaimingEndlessLinesIsCutToASheetsWorth) {
  launchAndLogIn();
  fake.files.files["info.qx"] =
      "[juNum:1]\r\ncount( 0 )=99999999999999999999\r\ncount( 0 )( 0 )=  first line\r\n"
      "count( 1 )=2\r\ncount( 1 )( 1 )=second\r\n";
  client->onListClick({"Hero", "Num", 0}, 0);
  const auto& claimed = client->scene().control("Score", "State", 0).lines;
  ASSERT_FALSE(claimed.empty());
  EXPECT_EQ(claimed[0], "  first line");
  EXPECT_LE(claimed.size(), 200u);
  // A missing line of an honest count comes back as a space.
  EXPECT_EQ(client->scene().control("Score", "State", 1).lines, (std::vector<std::string>{" ", "second"}));
  EXPECT_FALSE(client->ended());
}

}  // namespace
}  // namespace velmora::testing
