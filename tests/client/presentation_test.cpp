// The load with the table's real presentation installed, at both screen sizes.
#include "client/view/table_presentation.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

struct ScreenCase {
  int width, height;
  double scale;
  double captionFont;  // the layout's design size, or 10 on small screens
};

class LoadWithPresentation : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(LoadWithPresentation, LaysOutTheTableAndShowsTheConnectingLine) {
  const ScreenCase c = GetParam();
  FakePlatform fake;
  fake.window.screen = {c.width, c.height};
  client::TablePresentation presentation;
  auto cl = fake.makeClient();
  cl->setPresentation(presentation);
  cl->load(kAliceLine);
  fake.advance(300);
  EXPECT_DOUBLE_EQ(cl->view().layoutScale, c.scale);
  const auto& sysmsg = cl->scene().main("Sysmsg", 0);
  EXPECT_TRUE(sysmsg.visible);
  EXPECT_EQ(sysmsg.lines, std::vector<std::string>{"正在连接服务器..."});
  const auto& location = cl->scene().main("Location");
  EXPECT_EQ(location.caption, "Table 1");
  EXPECT_DOUBLE_EQ(location.fontSize, c.captionFont);
  EXPECT_EQ(fake.socket.packetsWritten(), 1u);
  EXPECT_FALSE(fake.end.ended());
}

INSTANTIATE_TEST_SUITE_P(Screens, LoadWithPresentation,
                         ::testing::Values(ScreenCase{1024, 768, 1.0, 12}, ScreenCase{800, 600, 0.78125, 10}));

}  // namespace
}  // namespace velmora::testing
