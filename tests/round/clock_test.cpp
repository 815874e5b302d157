#include "round/round_fixture.h"

namespace velmora::testing {
namespace {

using Clock = RoundTest;

TEST_F(Clock, CountsDownGreenThenRedAndWarnsInTheLastSeconds) {
  dealt();
  wire::Packet ask = wire::Packet::withCommand(3, 2);  // bob is asked
  ask.setSubCommand(16);
  receive(ask);
  EXPECT_EQ(At("Number").caption, "10");
  EXPECT_EQ(At("Number").colour, 0x00FF00u);
  EXPECT_EQ(At("Number").left, At("Time_Img").left + 48);
  const std::size_t soundsBefore = fake.sound.played.size();
  fake.advance(5000);
  EXPECT_EQ(At("Number").caption, "5");
  EXPECT_EQ(At("Number").colour, 0xFF0000u);
  EXPECT_EQ(fake.sound.played.size(), soundsBefore + 1);
  EXPECT_EQ(fake.sound.played.back(), "../common/music/tishi.wav");
  // An opponent's clock runs out without the local player sending anything.
  const std::size_t before = written();
  fake.advance(7000);
  EXPECT_EQ(written(), before);
  EXPECT_FALSE(At("Time_Img").visible);
}

TEST_F(Clock, ABubbleStaysAboutTwoSecondsAndAnotherViewsBubbleHidesAtOnce) {
  dealt();
  wire::Packet first = wire::Packet::withCommand(2, 0);
  first[9] = 2;  // bob passes
  first[11] = 1;
  receive(first);
  EXPECT_TRUE(At("Speak", 1).visible);
  wire::Packet second = first;
  second[9] = 4;  // carol passes
  receive(second);
  EXPECT_FALSE(At("Speak", 1).visible);
  EXPECT_TRUE(At("Speak", 2).visible);
  fake.advance(1500);
  EXPECT_TRUE(At("Speak", 2).visible);
  fake.advance(1000);
  EXPECT_FALSE(At("Speak", 2).visible);
}

// The login wait gives up, the start button queues a request, then the
// connection comes up: the login must still be the first packet on the wire.
TEST_F(Clock, NothingIsWrittenBeforeTheLogin) {
  fake.socket.connectDelayMs = 3500;
  client->load(kAliceLine);
  fake.advance(3200);  // the bounded login wait has given up once
  client->onLeftClick({"MainForm", "AnNiu", 2});
  fake.advance(2000);
  ASSERT_GE(written(), 2u);
  EXPECT_EQ(fake.socket.packet(0)[3], 18);
  EXPECT_EQ(fake.socket.packet(1)[3], 16);
}

}  // namespace
}  // namespace velmora::testing
