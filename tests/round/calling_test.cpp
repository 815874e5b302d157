// The three calling protocols from the first question to the reveal, with the
// local player as landlord and as a farmer, answered by click and by time-out.
#include "round/round_fixture.h"

namespace velmora::testing {
namespace {

using Calling = RoundTest;

const std::array<client::CardValue, 3> kBottom{Card(15, 8), Card(16, 1), Card(3, 2)};

// ---- call-landlord ----------------------------------------------------------

TEST_F(Calling, LocalPlayerTakesTheLandlordRoleByClick) {
  dealt(4);
  receive(Command3(1, 0, 0, 16));
  EXPECT_TRUE(At("btnCallLandlord", 0).visible);
  EXPECT_EQ(At("btnCallLandlord", 0).pictureId, 368);
  EXPECT_EQ(At("btnCallLandlord", 1).pictureId, 370);
  EXPECT_TRUE(At("Time_Img").visible);
  EXPECT_EQ(At("Time_Img").left, 800);
  EXPECT_EQ(At("Number").caption, "10");

  const std::size_t before = written();
  client->onLeftClick({"MainForm", "btnCallLandlord", 0});
  fake.advance(200);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[3], 3);
  EXPECT_EQ(lastWritten()[6], 1);
  EXPECT_EQ(lastWritten()[15], 16);
  EXPECT_FALSE(At("btnCallLandlord", 0).visible);
  EXPECT_FALSE(At("Time_Img").visible);
  // The clock keeps running but a late time-out answers nothing.
  fake.advance(12000);
  EXPECT_EQ(sentSince(before), 1u);

  wire::Packet landlord = Command3(0, 1, 16, 0);
  WriteBottom(landlord, kBottom, 15);
  receive(landlord);
  const auto& round = client->round();
  EXPECT_TRUE(round.slots[0].isLandlord);
  EXPECT_EQ(round.slots[0].cardCount, 20);
  EXPECT_EQ(round.baseScore, 15);
  EXPECT_EQ(round.multiplier, 1);
  EXPECT_EQ(At("lblDifen").caption, "15");
  EXPECT_EQ(At("lblBeishu").caption, "1");
  EXPECT_TRUE(At("imgDizhu").visible);
  EXPECT_EQ(At("imgDizhu").left, 130);
  // The bottom cards show their faces; the three new cards stand raised.
  EXPECT_EQ(At("imgDipai", 0).pictureId, pictures().cardPictures[16 * 3 + 15]);
  int raised = 0;
  for (int k = 0; k < 20; ++k) {
    EXPECT_TRUE(At("cardImage0", k).visible);
    EXPECT_NE(At("cardImage0", k).pictureId, pictures().cardPictures[18]);
    if (At("cardImage0", k).top < round.handTop) ++raised;
  }
  EXPECT_EQ(raised, 3);
  // Sorted, wild cards first.
  EXPECT_EQ(round.slots[0].cards[0].value & 0xFFFF, Card(16, 1) & 0xFFFF);
  for (int g = 0; g < 4; ++g) EXPECT_TRUE(At("imgWildCard", g).visible);
  EXPECT_TRUE(At("imgWildPanel").visible);
}

TEST_F(Calling, LocalPlayerGivesUpByTimeOutExactlyOnce) {
  dealt();
  receive(Command3(1, 0, 0, 16));
  const std::size_t before = written();
  fake.advance(10 * 1000 + 1500);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[3], 3);
  EXPECT_EQ(lastWritten()[15], 1);
  EXPECT_FALSE(At("Time_Img").visible);
  fake.advance(15000);
  EXPECT_EQ(sentSince(before), 1u);
}

TEST_F(Calling, FarmerSeesTheClockMoveAndTheLandlordsFan) {
  dealt(0);
  receive(Command3(2, 0, 0, 16));  // bob (view 1) is asked
  EXPECT_FALSE(At("btnCallLandlord", 0).visible);
  EXPECT_EQ(At("Time_Img").left, 0);
  EXPECT_EQ(At("Time_Img").top, 235);
  receive(Command3(4, 2, 1, 16));  // bob gave up, carol (view 2) is asked
  EXPECT_TRUE(At("Speak", 1).visible);
  EXPECT_EQ(At("Speak", 1).pictureId, 235);
  EXPECT_EQ(At("Time_Img").left, At("imgWildPanel").left);

  wire::Packet landlord = Command3(0, 4, 16, 0);
  WriteBottom(landlord, kBottom, 20);
  receive(landlord);
  const auto& round = client->round();
  EXPECT_TRUE(round.slots[2].isLandlord);
  EXPECT_EQ(round.slots[2].cardCount, 20);
  EXPECT_EQ(At("shanImage", 1).pictureId, 260 + 19);
  EXPECT_EQ(At("imgDizhu").left, 650);
  EXPECT_FALSE(At("Speak", 1).visible);
  EXPECT_FALSE(At("imgWildPanel").visible);  // a round without wild cards
  EXPECT_EQ(round.slots[0].cardCount, 17);
}

TEST_F(Calling, EverybodyGivingUpAbandonsTheRound) {
  dealt();
  const std::size_t before = written();
  receive(Command3(1, 4, 1, 250));
  EXPECT_FALSE(client->round().roundInProgress);
  EXPECT_TRUE(client->seating().tableCleared);
  EXPECT_FALSE(At("cardImage0", 0).visible);
  EXPECT_FALSE(At("btnCallLandlord", 0).visible);
  EXPECT_EQ(sentSince(before), 0u);
}

// ---- score bidding -----------------------------------------------------------

TEST_F(Calling, BiddingOpensForTheLocalPlayerAndTheBidGoesOutByClick) {
  dealt();
  receive(Command4(1, 0, 2));
  for (int g = 0; g < 4; ++g) EXPECT_TRUE(At("btnJiaofen", g).visible && At("btnJiaofen", g).enabled);
  EXPECT_EQ(At("Number").caption, "20");
  EXPECT_TRUE(client->round().myCallTurn);

  const std::size_t before = written();
  client->onLeftClick({"MainForm", "btnJiaofen", 1});
  fake.advance(200);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[3], 3);
  EXPECT_EQ(lastWritten()[11], 20);
  for (int g = 0; g < 4; ++g) EXPECT_FALSE(At("btnJiaofen", g).visible);
  receive(Command4(1, 20, 0));  // own bid announced; carol (view 2) bids next
  EXPECT_EQ(At("Time_Img").left, At("imgWildPanel").left);
  EXPECT_EQ(client->round().baseScore, 20);
  // The bidder's own voice: voice sets "a" "b", male, variant 3, clip 02.
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/vab1302.wav");
}

TEST_F(Calling, BidButtonsAboveTheBaseScoreOnlyAndNothingSentOnExpiry) {
  dealt();
  receive(Command4(4, 10, 0));  // carol (view 2) bid 10; bob (view 1) next
  EXPECT_EQ(At("Speak", 2).pictureId, 236);
  EXPECT_EQ(At("Time_Img").left, 0);
  receive(Command4(2, 0, 0));  // bob passed; the local player is next
  EXPECT_EQ(At("Speak", 1).pictureId, 235);
  EXPECT_FALSE(At("Speak", 2).visible);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys080.wav");
  EXPECT_FALSE(At("btnJiaofen", 0).visible);
  EXPECT_TRUE(At("btnJiaofen", 1).visible);
  EXPECT_TRUE(At("btnJiaofen", 2).visible);
  EXPECT_TRUE(At("btnJiaofen", 3).visible);
  const std::size_t before = written();
  fake.advance(25000);
  EXPECT_EQ(sentSince(before), 0u);
  EXPECT_FALSE(At("Time_Img").visible);
  EXPECT_TRUE(At("btnJiaofen", 3).visible);
}

TEST_F(Calling, BiddingRevealsAnOpponentLandlordWithBubbleAndVoice) {
  dealt();
  receive(Command4(2, 30, 0));  // a bid of 30 shows the pass bubble
  wire::Packet landlord = Command4(2, 30, 1);
  WriteBottom(landlord, kBottom, 0);
  receive(landlord);
  EXPECT_TRUE(client->round().slots[1].isLandlord);
  EXPECT_EQ(client->round().baseScore, 30);
  EXPECT_EQ(At("Speak", 1).pictureId, 225);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/vab1303.wav");
  EXPECT_EQ(client->seating().info[2].voiceVariant, 2);
}

TEST_F(Calling, ABidBeyondTheBubblePicturesIsMalformed) {
  dealt();
  receive(Command4(4, 40, 0));  // view 2: 235 + 4 passes the last bubble
  EXPECT_TRUE(faultEnded());
}

// ---- blind grab and doubling ---------------------------------------------------

TEST_F(Calling, GrabChoiceRunsOutIntoLookingAtTheCards) {
  dealt();
  receive(Command2(1, 0, 0, 96));
  EXPECT_EQ(At("btnCallOption", 0).pictureId, 386);
  EXPECT_EQ(At("btnCallOption", 1).pictureId, 388);
  const std::size_t before = written();
  fake.advance(11500);
  ASSERT_EQ(sentSince(before), 1u);
  EXPECT_EQ(lastWritten()[3], 2);
  EXPECT_EQ(lastWritten()[15], 64);

  receive(Command2(0, 0, 64, 0));  // the hand turns face up, bottom stays down
  EXPECT_NE(At("cardImage0", 0).pictureId, pictures().cardPictures[18]);
  EXPECT_EQ(At("imgDipai", 0).pictureId, 18);
}

TEST_F(Calling, GrabChoiceForAnOpponentShowsOnlyItsClock) {
  dealt();
  receive(Command2(2, 0, 0, 96));
  EXPECT_FALSE(At("btnCallOption", 0).visible);
  EXPECT_EQ(At("Time_Img").left, 0);
  EXPECT_EQ(At("Number").caption, "10");
}

TEST_F(Calling, DoublingOffersAndTheCodesTheButtonsSend) {
  struct Case {
    std::uint8_t offer;
    int index;
    std::uint8_t sent;
    int picture;
  };
  const Case cases[] = {{8, 0, 4, 362}, {8, 1, 1, 362}, {4, 0, 2, 360}, {64, 0, 32, 368}, {128, 0, 0, 370}};
  dealt();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.offer));
    receive(Command2(1, 0, 0, c.offer));
    EXPECT_EQ(At("btnCallOption", 0).pictureId, c.picture);
    EXPECT_EQ(At("btnCallOption", 1).pictureId, 184);
    const std::size_t before = written();
    client->onLeftClick({"MainForm", "btnCallOption", c.index});
    fake.advance(200);
    ASSERT_EQ(sentSince(before), 1u);
    EXPECT_EQ(lastWritten()[15], c.sent);
    EXPECT_EQ(client->round().offeredCall, 0);
  }
}

TEST_F(Calling, AnnouncementsShowBubblesAndMarkers) {
  dealt();
  receive(Command2(0, 1, 2, 0));  // the local player said 倒
  EXPECT_FALSE(At("Speak", 0).visible);
  EXPECT_TRUE(At("imgCallMark", 0).visible);
  EXPECT_EQ(At("imgCallMark", 0).pictureId, 372);
  receive(Command2(0, 4, 1, 0));  // carol passed
  EXPECT_EQ(At("Speak", 2).pictureId, 238);
  EXPECT_FALSE(At("imgCallMark", 2).visible);
  receive(Command2(0, 2, 16, 0));  // bob said 垒
  EXPECT_EQ(At("Speak", 1).pictureId, 384);
  EXPECT_EQ(At("imgCallMark", 1).pictureId, 375);
}

TEST_F(Calling, MalformedOffersAndAnnouncementsTakeTheFaultPath) {
  for (auto packet : {Command2(1, 0, 0, 1), Command2(1, 0, 0, 2), Command2(0, 2, 17, 0)}) {
    FakePlatform fresh;
    auto c = fresh.makeClient(config);
    client::TablePresentation view;
    c->setPresentation(view);
    c->load(kAliceLine);
    fresh.advance(300);
    wire::Packet ok = serverPacket(18, 1);
    fresh.socket.deliver(ok);
    fresh.socket.deliver(SeatPacket{}.build());
    fresh.socket.deliver(packet);
    fresh.advance(500);
    EXPECT_TRUE(fresh.end.ended());
    EXPECT_GT(fresh.lobby.restores(), 0);
  }
}

// The bottom cards name their picture by number, 16 x suit + rank, with no
// picture table in between: the large faces at both screen sizes. A number
// without a picture leaves that image as it was and the table plays on.
class OnBothScreens : public RoundTest, public ::testing::WithParamInterface<client::ScreenSize> {};

TEST_P(OnBothScreens, BottomCardsShowTheirOwnPictureNumberAndSkipAMissingOne) {
  fake.window.screen = GetParam();
  dealt(4);
  const int before = 77;
  for (int g = 0; g < 3; ++g) At("imgDipai", g).pictureId = before;
  const int restores = fake.lobby.restores();
  // Spade two (63), suit index 2 with rank 1 (33: no picture), rank 0x70 (112: none).
  wire::Packet landlord = Command3(0, 2, 16, 0);  // bob takes it
  WriteBottom(landlord, {Card(15, 8), Card(1, 4), Card(0x70, 1)}, 15);
  receive(landlord);
  EXPECT_EQ(At("imgDipai", 0).pictureId, 63);
  EXPECT_EQ(At("imgDipai", 1).pictureId, before);
  EXPECT_EQ(At("imgDipai", 2).pictureId, before);
  EXPECT_FALSE(fake.end.ended());
  EXPECT_EQ(fake.lobby.restores(), restores);
  EXPECT_EQ(client->round().slots[1].cardCount, 20);
  EXPECT_TRUE(At("imgDizhu").visible);
  EXPECT_TRUE(At("imgWildCard", 3).visible);  // the reveal went on to the wild cards
}

// The grabbed hand lies face down and centred on the play area, spaced as the
// deal spaces it, at both scales: the card-width step of the centring scales
// with the table like the deal's does.
TEST_P(OnBothScreens, BlindGrabHandLiesCentredFaceDownAsTheDealLaidIt) {
  fake.window.screen = GetParam();
  dealt(2);
  const double dealtFirst = At("cardImage0", 0).left;
  wire::Packet landlord = Command2(0, 1, 32, 0);
  WriteBottom(landlord, kBottom, 25);
  receive(landlord);
  const auto& own = client->round().slots[0];
  const double s = client->view().layoutScale;
  const double width = At("cardImage0", 0).width;
  EXPECT_DOUBLE_EQ(width, 90 * s);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(At("cardImage0", k).pictureId, pictures().cardPictures[18]) << k;
    EXPECT_EQ(At("cardImage0", k).top, client->round().handTop) << k;
    EXPECT_NEAR(At("cardImage0", k).left, own.playAreaX - (20 * 0.11 + 0.39) * 90 * s + k * 0.22 * width, 1e-9) << k;
  }
  // Three more cards move the row 0.33 card widths left of where the deal had it.
  EXPECT_NEAR(dealtFirst - At("cardImage0", 0).left, 3 * 0.11 * 90 * s, 1e-9);
  const double middle = (At("cardImage0", 0).left + At("cardImage0", 19).left + width) / 2;
  EXPECT_NEAR(middle, own.playAreaX, 0.1 * width);
}

INSTANTIATE_TEST_SUITE_P(BothScreens, OnBothScreens,
                         ::testing::Values(client::ScreenSize{1024, 768}, client::ScreenSize{800, 600}));

TEST_F(Calling, BlindGrabLandlordKeepsEverythingFaceDown) {
  dealt(2);
  wire::Packet landlord = Command2(0, 1, 32, 0);
  WriteBottom(landlord, kBottom, 25);
  receive(landlord);
  const auto& round = client->round();
  EXPECT_EQ(round.blindGrabView, 0);
  EXPECT_TRUE(round.bottomFaceDown);
  EXPECT_EQ(round.slots[0].cardCount, 20);
  EXPECT_EQ(round.baseScore, 25);
  EXPECT_EQ(round.bottomCards[1], Card(16, 1));
  const int back = pictures().cardPictures[18];
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(At("cardImage0", k).pictureId, back);
    EXPECT_EQ(At("cardImage0", k).top, round.handTop);
  }
  EXPECT_NEAR(At("cardImage0", 0).left, 500 - (20 * 0.11 + 0.39) * 90, 0.01);
  for (int g = 0; g < 3; ++g) EXPECT_EQ(At("imgDipai", g).pictureId, 18);
  EXPECT_FALSE(At("imgWildCard", 0).visible);
}

TEST_F(Calling, AnOpponentsBlindGrabShowsTheTwentyCardFanWhateverTheBacks) {
  for (std::int64_t coins : {500, 50000}) {  // the two back styles of the table
    SCOPED_TRACE(coins);
    dealt(2);
    client->seating().info[0].coins = coins;
    wire::Packet landlord = Command2(0, 4, 32, 0);  // carol grabbed blind
    WriteBottom(landlord, kBottom, 25);
    receive(landlord);
    EXPECT_EQ(client->round().blindGrabView, 2);
    EXPECT_EQ(At("shanImage", 1).pictureId, 279);
    client->resetRound();
  }
}

}  // namespace
}  // namespace velmora::testing
