// The play relay: the others' plays and passes, the turn moving on, bombs,
// the last card, the previous plays, and relays the client cannot take.
#include <algorithm>

#include "play_fixture.h"

namespace velmora::testing {
namespace {

using Relays = PlayTest;

// Bob's wild card is checked from both sides: the trick records it as a single of the rank it
// stands for (7), while his card image shows the printed 9's face, and the first wild frame lines
// up with that image.
TEST_F(Relays, AnOpponentsWildCardShowsItsFaceStandsForItsRankAndGetsAFrame) {
  landlordWith({Card(10, 1)});
  click("Operation", 2);  // nothing: leading
  // Bob plays a wild 9 standing for 7: byte 0 carries 7 in its high nibble.
  const client::CardValue wildNine = Wild(Card(9, 2)) | (7 << 4);
  // Actor mask 2 is bob, next mask 4 is carol, and type 1 is a single.
  receive(Relay(2, 4, false, {wildNine}, 1));
  const auto& play = client->play();
  EXPECT_EQ(play.lastPlay.type, cards::ComboType::Single);
  EXPECT_EQ(play.lastPlay.ranks[0], 7);
  const int image = client->round().slots[1].cards[0].imageIndex;
  EXPECT_TRUE(At("cardImage1", image).visible);
  EXPECT_EQ(At("cardImage1", image).pictureId, pictures().cardPictures[9 + 16 * 1]);
  EXPECT_TRUE(At("imgWildFrame", 0).visible);
  EXPECT_EQ(At("imgWildFrame", 0).left, At("cardImage1", image).left);
  // Bob drops from the 17 cards an opponent is dealt to 16.
  EXPECT_EQ(client->round().slots[1].cardCount, 16);
  // The clock standing at the same left edge as imgWildPanel is how this test recognises that the
  // turn has passed to carol.
  EXPECT_EQ(At("Time_Img").left, At("imgWildPanel").left);  // carol's turn
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys070.wav");
}

// One bomb relay: how many wild cards the deal had, the combination type bob plays, the multiplier
// expected afterwards and the voice file suffix.
struct BombCase {
  const char* name;
  int wildCount;
  int type;
  std::int64_t multiplier;
  const char* voice;  // nullptr: no voice
};
class BombRelay : public PlayTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombRelay, RaisesTheMultiplierAndVoicesIt) {
  const BombCase c = GetParam();
  landlordWith({Card(10, 1)}, c.wildCount);
  const std::size_t sounds = fake.sound.played.size();
  std::vector<client::CardValue> bomb{Card(8, 1), Card(8, 2), Card(8, 4), Card(8, 8)};
  // Type 12 is played as the two jokers, ranks 16 and 17; every other type uses the four 8s.
  if (c.type == 12) bomb = {Card(16, 1), Card(17, 1)};
  receive(Relay(2, 4, false, bomb, c.type));
  // A single bomb takes the multiplier to the expected value. In these cases a hard bomb or rocket
  // gives 4 when the deal had wild cards and 2 when it had none, and a soft bomb gives 2.
  EXPECT_EQ(client->round().multiplier, c.multiplier);
  EXPECT_EQ(At("lblBeishu").caption, std::to_string(c.multiplier));
  EXPECT_EQ(client->play().bombLogCount, 2);
  EXPECT_EQ(client->play().bombLog[0], c.type);
  const auto& played = fake.sound.played;
  // A voice counts as heard only if a new sound was played after the relay and the latest one is a
  // /vab1 file.
  const bool voiced = played.size() > sounds && played.back().find("/vab1") != std::string::npos;
  EXPECT_EQ(voiced, c.voice != nullptr);
  if (c.voice) EXPECT_EQ(played.back(), std::string("../common/pkwvz/vab10") + c.voice + ".wav");
  // The effect follows 500 ms after the voice.
  fake.advance(600);
  EXPECT_NE(fake.sound.played.back().find("../common/pkwvz/sys0"), std::string::npos);
}

// Each switch silences its own part of a bomb's sounds: the blast follows
// the voice only while both are on; a plain play slaps while effects are on.
TEST_F(Relays, TheSoundSwitchesSilenceTheirOwnPartOfAPlaysSounds) {
  // A switch setting, the type bob plays, and which of voice, blast and slap should be heard.
  struct Case {
    bool voice, effects;
    int type;
    bool voiced, blasted, slapped;
  };
  // For example, voice on with effects off on a hard bomb (11) gives the voice only: the blast
  // needs both switches on.
  const Case cases[] = {{true, true, 11, true, true, false},  {true, false, 11, true, false, false},
                        {false, true, 11, false, false, false}, {true, true, 1, false, false, true},
                        {true, false, 1, false, false, false}};
  // Two wild cards in the deal, because BombRelay shows a hard bomb is voiced only when the deal
  // had wild cards.
  landlordWith({Card(10, 1)}, 2);
  for (const Case& c : cases) {
    client->sound().voiceOn = c.voice;
    client->sound().effectsOn = c.effects;
    // Clearing the list lets each case be judged by its own sounds alone.
    fake.sound.played.clear();
    std::vector<client::CardValue> play{Card(8, 1), Card(8, 2), Card(8, 4), Card(8, 8)};
    if (c.type == 1) play = {Card(6, 1)};
    receive(Relay(2, 4, false, play, c.type));
    fake.advance(600);
    auto heard = [&](const char* part) {
      return std::any_of(fake.sound.played.begin(), fake.sound.played.end(),
                         [&](const std::string& f) { return f.find(part) != std::string::npos; });
    };
    const std::string which = std::to_string(c.voice) + std::to_string(c.effects) + " type " + std::to_string(c.type);
    EXPECT_EQ(heard("/vab1"), c.voiced) << which;
    // Either sys040 or sys060 counts as the blast.
    EXPECT_EQ(heard("sys040") || heard("sys060"), c.blasted) << which;
    EXPECT_EQ(heard("sys070"), c.slapped) << which;
  }
}

// Each case's name is used as the test's name.
INSTANTIATE_TEST_SUITE_P(
    Bombs, BombRelay,
    ::testing::Values(BombCase{"hardWithoutWild", 0, 11, 2, nullptr}, BombCase{"hardWithWild", 2, 11, 4, "04"},
                      BombCase{"softWithWild", 2, 10, 2, "05"}, BombCase{"rocketWithWild", 2, 12, 4, "07"},
                      BombCase{"rocketWithoutWild", 0, 12, 2, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Twelve rockets in a deal with wild cards multiply by 4 each time, so the multiplier goes 4, 16,
// 64, and so on up to 4^12.
TEST_F(Relays, ABigMultiplierNeverWrapsAndShrinksItsFont) {
  landlordWith({Card(10, 1)}, 2);
  const double font = At("lblBeishu").fontSize;
  for (int i = 0; i < 12; ++i) {
    // Both counts are reset before each relay. Otherwise bob would run out of cards, or his played
    // cards would pass the twenty slots, and the relay would take the fault path that
    // SlotsBeyondTheSeatsTwentyTakeTheFaultPath exercises.
    client->round().slots[1].cardCount = 17;  // bob never runs out of cards here
    client->play().opponentPlayedCount[1] = 0;
    receive(Relay(2, 4, false, {Card(16, 1), Card(17, 1)}, 12));
  }
  // 4^12 = 16777216: past any 16-bit value, shown as it is.
  EXPECT_EQ(client->round().multiplier, 16777216);
  EXPECT_EQ(At("lblBeishu").caption, "16777216");
  EXPECT_LT(At("lblBeishu").fontSize, font);
  EXPECT_GE(At("lblBeishu").fontSize, 1);
}

// When the server relays the player's own play back, the cards stay where the player's submit put
// them and the trick stays open, but the bomb still doubles the multiplier to 2.
TEST_F(Relays, OwnEchoKeepsTheCardsButCountsTheBomb) {
  landlordWith({Card(7, 1), Card(7, 2), Card(7, 4), Card(7, 8)}, 0);
  raise({Card(7, 1), Card(7, 2), Card(7, 4), Card(7, 8)});
  click("Operation", 0);
  const int image = client->play().shownPlay[0].images[0];
  const double left = At("cardImage0", image).left;
  // Actor mask 1 is the player's own seat, and type 11 is a hard bomb.
  receive(Relay(1, 2, false, {Card(7, 1), Card(7, 2), Card(7, 4), Card(7, 8)}, 11));
  EXPECT_EQ(At("cardImage0", image).left, left);
  EXPECT_EQ(client->play().lastPlay.type, cards::ComboType::None);  // still the lead's free state
  EXPECT_EQ(client->round().multiplier, 2);
}

// Carol holds one card, so her single is her last, and her view index 2 becomes the winner.
TEST_F(Relays, TheLastCardSetsTheWinnerAndHidesTheFan) {
  landlordWith({Card(10, 1)});
  client->round().slots[2].cardCount = 1;
  receive(Relay(4, 1, false, {Card(14, 2)}, 1));
  EXPECT_EQ(client->round().winnerView, 2);
  EXPECT_FALSE(At("shanImage", 1).visible);
}

// The pass relay sent during landlordWith was the first after the reset and showed no bubble;
// bob's pass that follows does show one.
TEST_F(Relays, APassRightAfterTheResetShowsNoBubbleTheNextOneDoes) {
  landlordWith({Card(10, 1)});  // the opening relay was a pass: suppressed
  EXPECT_FALSE(At("Speak", 1).visible);
  receive(Relay(2, 4, false));
  EXPECT_TRUE(At("Speak", 1).visible);
  // Picture 235 is the pass bubble.
  EXPECT_EQ(At("Speak", 1).pictureId, 235);
  EXPECT_EQ(fake.sound.played.back(), "../common/pkwvz/sys080.wav");
}

// Operation button 4 swaps each player's current play for their previous one for three seconds,
// and a second press inside that window is ignored.
TEST_F(Relays, PreviousPlaysShowForThreeSecondsAndNotTwiceAtOnce) {
  landlordWith({Card(10, 1)});
  receive(Relay(2, 4, false, {Card(5, 2)}, 1));
  receive(Relay(2, 4, false, {Card(6, 2)}, 1));  // bob again: the 5 becomes his previous play
  const int five = client->play().previousPlay[1].images[0];
  const int six = client->play().shownPlay[1].images[0];
  click("Operation", 4);
  EXPECT_TRUE(At("cardImage1", five).visible);
  EXPECT_FALSE(At("cardImage1", six).visible);
  click("Operation", 4);  // within the 3 seconds: nothing
  EXPECT_TRUE(At("cardImage1", five).visible);
  // 3100 ms is just past the three seconds, so the current plays come back.
  fake.advance(3100);
  EXPECT_FALSE(At("cardImage1", five).visible);
  EXPECT_TRUE(At("cardImage1", six).visible);
  click("Operation", 4);
  EXPECT_TRUE(At("cardImage1", five).visible);
}

// A relay with newTrick set whose next mask is the player's own clears the table and gives the
// player a free lead.
TEST_F(Relays, ANewTrickClearsTheTableAndOpensAFreeLead) {
  landlordWith({Card(10, 1)});
  receive(Relay(2, 1, false, {Card(5, 2)}, 1));
  EXPECT_EQ(client->play().lastPlay.type, cards::ComboType::Single);
  const int five = client->play().shownPlay[1].images[0];
  receive(Relay(4, 1, true));
  EXPECT_FALSE(At("cardImage1", five).visible);
  EXPECT_EQ(client->play().lastPlay.type, cards::ComboType::None);
  EXPECT_TRUE(client->play().myTurnToPlay);
  EXPECT_TRUE(At("Operation", 0).visible && At("Operation", 0).enabled);
}

// One malformed relay: the number of cards it claims and how many cards bob holds before it.
struct BadRelay {
  const char* name;
  int cards;       // cards in the relay
  int opponentHas;  // bob's card count before it
};
class MalformedRelay : public PlayTest, public ::testing::WithParamInterface<BadRelay> {};

// Both cases should end the session through the fault path. 21 cards is more than twenty slots,
// and 5 cards played from bob's 3 would leave him with a negative count.
TEST_P(MalformedRelay, TakesTheFaultPath) {
  landlordWith({Card(10, 1)});
  client->round().slots[1].cardCount = static_cast<std::int16_t>(GetParam().opponentHas);
  std::vector<client::CardValue> cards(GetParam().cards, Card(5, 1));
  wire::Packet p = Relay(2, 4, false, cards, 3);
  p[17] = static_cast<std::uint8_t>(GetParam().cards);
  receive(p);
  EXPECT_TRUE(faultEnded());
}

INSTANTIATE_TEST_SUITE_P(Relays, MalformedRelay,
                         ::testing::Values(BadRelay{"moreThanTwenty", 21, 17}, BadRelay{"belowZero", 5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bob still has 17 cards, but 18 already played plus these 3 makes 21, past the twenty slots.
TEST_F(Relays, SlotsBeyondTheSeatsTwentyTakeTheFaultPath) {
  landlordWith({Card(10, 1)});
  client->play().opponentPlayedCount[1] = 18;
  client->round().slots[1].cardCount = 17;
  receive(Relay(2, 4, false, {Card(5, 1), Card(5, 2), Card(5, 4)}, 5));
  EXPECT_TRUE(faultEnded());
}

// In a blind grab round the bottom cards show face-down picture 18 until the first play relay
// turns them and the hand face up.
TEST_F(Relays, TheFirstPlayOfABlindGrabRoundTurnsTheCardsUp) {
  seatedTable();
  receive(DealPacket(SeventeenCards()));
  wire::Packet landlord = wire::Packet::withCommand(2, 0);
  landlord[9] = 1;
  landlord[11] = 32;
  WriteBottom(landlord, {Card(13, 1), Card(13, 2), Card(12, 4)}, 10);
  receive(landlord);
  EXPECT_EQ(At("imgDipai", 0).pictureId, 18);
  // The actor and the next player are both the player's own mask, and the relay opens a new trick.
  receive(Relay(1, 1, true));
  EXPECT_FALSE(client->round().bottomFaceDown);
  EXPECT_EQ(At("imgDipai", 0).pictureId, pictures().cardPictures[13]);
  // The first card in the player's hand no longer shows the face-down picture.
  EXPECT_NE(At("cardImage0", client->round().slots[0].cards[0].imageIndex).pictureId, pictures().cardPictures[18]);
}

}  // namespace
}  // namespace velmora::testing
