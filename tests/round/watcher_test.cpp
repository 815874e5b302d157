// A client watching a seat: the watched seat sits at the bottom, its hand is
// backs, its plays leave that hand and lie face up on its play area, and no
// prompt meant for the watched player opens the watcher's input.
#include "play_fixture.h"

namespace velmora::testing {
namespace {

// The card the server deals a watcher in place of card k: a back with an id.
constexpr client::CardValue HiddenCard(int k) { return Id(Card(18, 1), k + 1); }

class WatchedRound : public PlayTest {
 protected:
  // Alice's seat (mask 1) watched from the bottom, bob and carol around it.
  void watchedDeal() {
    launchAndLogIn("eve$code123$127.0.0.1$8000$Table 1$0$$0$$$1");
    receive(SeatPacket{}.build());
    receive(SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob"}.build());
    receive(SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol"}.build());
    std::array<client::CardValue, 17> backs{};
    for (int k = 0; k < 17; ++k) backs[k] = HiddenCard(k);
    receive(DealPacket(backs, Card(9, 1), 0));
  }
  // The watched seat becomes landlord with three bottom cards (ids 40..42).
  void watchedLandlord() {
    wire::Packet landlord = wire::Packet::withCommand(3, 0);
    landlord[9] = 1;
    landlord[11] = 16;
    WriteBottom(landlord, {Id(Card(13, 1), 40), Id(Card(13, 2), 41), Id(Card(12, 4), 42)}, 10);
    receive(landlord);
  }
  int facesInHand() {
    const auto& hand = client->round().slots[0];
    int faces = 0;
    for (int k = 0; k < hand.cardCount; ++k)
      faces += At("cardImage0", hand.cards[k].imageIndex).pictureId != pictures().cardPictures[18];
    return faces;
  }
  bool turnButtonsShown() {
    return At("Operation", 0).visible || At("Operation", 1).visible || At("Operation", 2).visible;
  }
};

TEST_F(WatchedRound, TheWatchedSeatsPlayLeavesItsHandAndLiesFaceUpAtTheBottom) {
  watchedDeal();
  watchedLandlord();
  EXPECT_EQ(client->round().slots[0].cardCount, 20);
  EXPECT_EQ(facesInHand(), 3) << "only the public bottom cards show their faces";

  receive(Relay(1, 1, true));  // the watched seat leads
  EXPECT_FALSE(turnButtonsShown());
  EXPECT_TRUE(At("Time_Img").visible);
  EXPECT_EQ(At("Time_Img").left, 800 * client->view().layoutScale) << "the clock stands at the watched seat";

  // It plays the bottom king of hearts (id 41) and a hidden king (id 7).
  const std::size_t sent = written();
  receive(Relay(1, 2, false, {Id(Card(13, 2), 41), Id(Card(13, 8), 7)}, 2));
  const auto& hand = client->round().slots[0];
  EXPECT_EQ(hand.cardCount, 18);
  EXPECT_EQ(facesInHand(), 2) << "the played bottom card left by its id, the other from the backs";
  const auto& shown = client->play().shownPlay[0];
  ASSERT_EQ(shown.count, 2);
  const int pictureOf[2] = {13 + 16 * 1, 13 + 16 * 3};
  for (int j = 0; j < 2; ++j) {
    const client::Control& card = At("cardImage0", shown.images[j]);
    EXPECT_TRUE(card.visible);
    EXPECT_EQ(card.top, hand.playAreaY);
    EXPECT_EQ(card.width, At("cardImage1", 0).width) << "at the played-card size";
    EXPECT_EQ(card.pictureId, pictures().cardPictures[pictureOf[j]]);
    for (int k = 0; k < hand.cardCount; ++k) EXPECT_NE(hand.cards[k].imageIndex, shown.images[j]);
  }
  // Bob and carol pass, and the watched seat leads again: its old play goes.
  const int firstPlayed[2] = {shown.images[0], shown.images[1]};
  receive(Relay(2, 4, false));
  receive(Relay(4, 1, true));
  receive(Relay(1, 2, false, {Id(Card(3, 1), 3)}, 1));
  for (int image : firstPlayed) EXPECT_FALSE(At("cardImage0", image).visible);
  ASSERT_EQ(shown.count, 1);
  EXPECT_TRUE(At("cardImage0", shown.images[0]).visible);
  EXPECT_EQ(hand.cardCount, 17);
  EXPECT_EQ(written(), sent) << "a watcher answers nothing";
}

TEST_F(WatchedRound, AHandCardClickRaisesNothing) {
  watchedDeal();
  const int image = client->round().slots[0].cards[0].imageIndex;
  const double top = At("cardImage0", image).top;
  client->onLeftButtonDown({"MainForm", "cardImage0", image}, 0, 0);
  EXPECT_EQ(At("cardImage0", image).top, top);
}

TEST_F(WatchedRound, MoreCardsThanTheWatchedHandHoldsAreAFault) {
  watchedDeal();
  // A malformed relay: more cards than the watched hand holds.
  std::vector<client::CardValue> tooMany(18, Card(3, 1));
  receive(Relay(1, 2, false, tooMany, 1));
  EXPECT_TRUE(faultEnded());
}

// A prompt to the watched seat (which opens a player's buttons, see the
// calling and play tests) only starts the clock at the bottom for a watcher,
// and its time-out sends nothing.
struct PromptCase {
  const char* name;
  wire::Packet prompt;
  const char* button;
};

class WatchedPrompt : public WatchedRound, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(WatchedPrompt, StartsTheClockAndOpensNoButton) {
  const PromptCase& c = GetParam();
  watchedDeal();
  const std::size_t sent = written();
  ASSERT_FALSE(At("Time_Img").visible);
  receive(c.prompt);
  EXPECT_FALSE(At(c.button, 0).visible);
  EXPECT_TRUE(At("Time_Img").visible);
  EXPECT_EQ(At("Time_Img").left, 800 * client->view().layoutScale);
  fake.advance(40'000);
  EXPECT_EQ(written(), sent);
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, WatchedPrompt,
    ::testing::Values(PromptCase{"callLandlord", Command3(1, 0, 0, 16), "btnCallLandlord"},
                      PromptCase{"bidOpens", Command4(1, 0, 2), "btnJiaofen"},
                      PromptCase{"bidPassesOn", Command4(2, 10, 0), "btnJiaofen"},
                      PromptCase{"grabChoice", Command2(1, 0, 0, 96), "btnCallOption"},
                      PromptCase{"doublingOffer", Command2(1, 0, 0, 8), "btnCallOption"},
                      PromptCase{"playTurn", Relay(1, 1, true), "Operation"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing
