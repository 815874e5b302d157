// Auto-play answers each decision of the round after a pause, with exactly
// the packets the player's click would have sent, and gives the turns back
// at the player's first click on the hand or the play buttons.
#include "autoplay/table_rig.h"
#include "bots/policy.h"

namespace velmora::testing {
namespace {

wire::Packet Asking(std::uint8_t command, std::uint8_t offer, std::uint8_t seat = 1) {
  wire::Packet p = wire::Packet::withCommand(command, seat);
  p.setSubCommand(offer);
  return p;
}

// The server turns the local hand face up (the player looked, blind grab).
wire::Packet HandTurnedUp() {
  wire::Packet p = wire::Packet::withCommand(2, 1);
  p[11] = 64;
  return p;
}

struct DecisionCase {
  const char* what;
  const client::CardValue (&hand)[17];
  bool looked;  // the hand was turned face up before the question
  wire::Packet question;
  const char* button;  // the click that must send the same packets
  int index;
};

// Each decision the server puts to the local player, for a strong and a weak
// hand: auto-play's answer equals the click on the button the bots' policy
// picks for that hand. In call-landlord and bidding it judges the dealt hand,
// as a server bot does; a doubling call needs cards it has seen.
TEST(AutoPlay, AnswersEveryCallWithTheClicksPackets) {
  const DecisionCase cases[] = {
      {"call: strong hand takes the landlord role", kStrong, false, Asking(3, 16), "btnCallLandlord", 0},
      {"call: weak hand gives up", kWeak, false, Asking(3, 16), "btnCallLandlord", 1},
      {"bid: strong hand bids 30", kStrong, false, Asking(4, 2), "btnJiaofen", 2},
      {"bid: weak hand passes", kWeak, false, Asking(4, 2), "btnJiaofen", 3},
      {"role offered after looking: strong hand takes it", kStrong, true, Asking(2, 64), "btnCallOption", 0},
      {"role offered after looking: weak hand passes", kWeak, true, Asking(2, 64), "btnCallOption", 1},
      {"doubling offer, hand seen: strong hand says 拉", kStrong, true, Asking(2, 8), "btnCallOption", 0},
      {"doubling offer, hand seen: weak hand passes", kWeak, true, Asking(2, 8), "btnCallOption", 1},
      {"doubling offer, hand never seen: passes", kStrong, false, Asking(2, 8), "btnCallOption", 1},
  };
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Table byAuto(true), byClick(false);
    for (Table* t : {&byAuto, &byClick}) {
      t->dealHand(c.hand);
      if (c.looked) t->receive(HandTurnedUp());
    }
    const std::size_t autoFrom = byAuto.written(), clickFrom = byClick.written();
    byAuto.receive(c.question);
    byClick.receive(c.question);
    // A human-looking pause first: nothing within the first half second.
    byAuto.platform().advance(500);
    EXPECT_EQ(byAuto.written(), autoFrom);
    byAuto.platform().advance(1500);
    byClick.click(c.button, c.index);
    const auto automatic = byAuto.sentFrom(autoFrom), clicked = byClick.sentFrom(clickFrom);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_TRUE(SameBytes(automatic, clicked)) << automatic.size() << " packets";
    EXPECT_FALSE(byAuto.table().scene().main(c.button, c.index).visible);
  }
}

// The grab choice is made before the cards are seen: by chance, as the
// server's bots make it. Either answer is the click on its own button.
TEST(AutoPlay, GrabsBlindOrLooksAsTheButtonsWould) {
  int grabs = 0;
  for (int table = 0; table < 24; ++table) {
    Table byAuto(true), byClick(false);
    byAuto.platform().random.state += static_cast<std::uint64_t>(table) * 7919;
    for (Table* t : {&byAuto, &byClick}) t->dealHand(kWeak);
    const std::size_t autoFrom = byAuto.written(), clickFrom = byClick.written();
    byAuto.receive(Asking(2, 96));
    byClick.receive(Asking(2, 96));
    byAuto.platform().advance(2000);
    const auto automatic = byAuto.sentFrom(autoFrom);
    ASSERT_EQ(automatic.size(), 1u);
    const bool grabbed = automatic[0].subCommand() == 32;
    EXPECT_TRUE(grabbed || automatic[0].subCommand() == 64);
    grabs += grabbed;
    byClick.click("btnCallOption", grabbed ? 0 : 1);
    EXPECT_TRUE(SameBytes(automatic, byClick.sentFrom(clickFrom)));
  }
  EXPECT_LT(grabs, 12) << "a blind grab is the exception";
}

TEST(AutoPlay, PressesStartOnceTheTableIsFull) {
  Table byAuto(true), byClick(false);
  byAuto.seatedTable();
  byClick.seatedTable();
  const std::size_t autoFrom = byAuto.written(), clickFrom = byClick.written();
  byAuto.platform().advance(2000);  // well inside the table's own 15-second countdown
  byClick.click("AnNiu", 2);
  ASSERT_EQ(byClick.sentFrom(clickFrom).size(), 1u);
  EXPECT_TRUE(SameBytes(byAuto.sentFrom(autoFrom), byClick.sentFrom(clickFrom)));
  byAuto.platform().advance(5000);  // and only once
  int startRequests = 0;
  for (const wire::Packet& p : byAuto.sentFrom(autoFrom)) startRequests += p[3] == 16 && p.subCommand() == 1;
  EXPECT_EQ(startRequests, 1);
}

// The play it sends is the one raising the same cards and pressing play sends.
void ExpectPlayLikeAClick(Table& byAuto, Table& byClick, std::size_t autoFrom, std::size_t clickFrom) {
  byAuto.platform().advance(2000);
  const auto automatic = byAuto.sentFrom(autoFrom);
  ASSERT_EQ(automatic.size(), 1u);
  const wire::Packet& play = automatic[0];
  ASSERT_EQ(play[3], 7);
  if (play.subCommand() == 1) {
    byClick.click("Operation", 2);
  } else {
    for (int j = 0; j < play[17]; ++j) byClick.pressCardWithId(play[20 + j]);
    byClick.click("Operation", 0);
  }
  EXPECT_TRUE(SameBytes(automatic, byClick.sentFrom(clickFrom)));
  EXPECT_FALSE(byAuto.table().play().playInputOpen);
}

TEST(AutoPlay, LeadsAndFollowsAsTheClicksWould) {
  // Leading with the three bottom cards standing raised after the reveal.
  {
    Table byAuto(true), byClick(false);
    const std::vector<client::CardValue> hand{Card(5, 1), Card(5, 2), Card(5, 4), Card(8, 1), Card(9, 2),
                                              Card(10, 1), Card(11, 4), Card(12, 1), Card(14, 2)};
    byAuto.becomeLandlord(hand);
    byClick.becomeLandlord(hand);
    ExpectPlayLikeAClick(byAuto, byClick, byAuto.written(), byClick.written());
  }
  // Following a pair from carol (view 2) after bob passed, and a pass when
  // nothing in the hand beats a rocket.
  for (bool rocket : {false, true}) {
    SCOPED_TRACE(rocket ? "rocket" : "pair");
    Table byAuto(true), byClick(false);
    const std::vector<client::CardValue> hand{Card(6, 1), Card(6, 2), Card(8, 1), Card(8, 2), Card(13, 1)};
    std::size_t autoFrom = 0, clickFrom = 0;
    for (Table* t : {&byAuto, &byClick}) {
      t->becomeLandlord(hand);
      t->pressCardWithId(5);  // the king goes out alone
      t->click("Operation", 0);
      t->receive(Relay(1, 4, false, {Id(Card(13, 1), 5)}, 1));
      const std::vector<client::CardValue> answer =
          rocket ? std::vector<client::CardValue>{Card(16, 1), Card(17, 1)}
                 : std::vector<client::CardValue>{Id(Card(7, 4), 60), Id(Card(7, 8), 61)};
      t->receive(Relay(4, 2, false, answer, rocket ? 12 : 2));
      t->receive(Relay(2, 1, false));
      (t == &byAuto ? autoFrom : clickFrom) = t->written();
    }
    // Auto-play was on all along, but the clicks above took the turns back.
    EXPECT_FALSE(byAuto.table().autoPlay().on);
    byAuto.table().onKey({"MainForm", "Pic1", 0}, {.key = client::Key::Character, .character = U't'});
    ASSERT_TRUE(byAuto.table().autoPlay().on);
    ExpectPlayLikeAClick(byAuto, byClick, autoFrom, clickFrom);
  }
}

TEST(AutoPlay, TheToggleAndThePlayersClicksSwitchItOff) {
  Table t(false);
  t.becomeLandlord({Card(5, 1), Card(9, 2)});
  client::Control& toggle = t.table().scene().main("btnAutoPlay");
  EXPECT_TRUE(toggle.visible);
  const int offPicture = toggle.pictureId;
  t.click("btnAutoPlay");
  EXPECT_TRUE(t.table().autoPlay().on);
  EXPECT_NE(toggle.pictureId, offPicture);

  // A card raised by the player: the turn is theirs again and nothing goes out.
  const std::size_t from = t.written();
  t.pressCardWithId(1);
  EXPECT_FALSE(t.table().autoPlay().on);
  EXPECT_EQ(toggle.pictureId, offPicture);
  t.platform().advance(5000);
  EXPECT_EQ(t.written(), from);

  // Typed into the chat box, T is a letter, not the toggle.
  t.table().onKey({"MainForm", "Chat", 0}, {.key = client::Key::Character, .character = U't'});
  EXPECT_FALSE(t.table().autoPlay().on);
  // A right click plays the raised cards: that too is the player's own move.
  t.click("btnAutoPlay");
  t.table().onRightClick({"MainForm", "Pic1", 0});
  EXPECT_FALSE(t.table().autoPlay().on);
}

TEST(AutoPlay, ConfiguredOnItPlaysAWholeTrickAlone) {
  Table t(true);
  t.becomeLandlord({Card(5, 1), Card(5, 2), Card(9, 1), Card(9, 2), Card(12, 4)});
  int cardsPlayed = 0;
  for (int turn = 0; turn < 3; ++turn) {
    const std::size_t from = t.written();
    t.platform().advance(2500);
    ASSERT_EQ(t.written(), from + 1) << "turn " << turn;
    const wire::Packet play = t.sentFrom(from)[0];
    ASSERT_EQ(play.subCommand(), 2) << "a leader plays";
    cardsPlayed += play[17];
    // The others pass; the local player leads again.
    t.receive(Relay(4, 2, false));
    t.receive(Relay(2, 1, true));
  }
  EXPECT_EQ(t.table().round().slots[0].cardCount, 20 - cardsPlayed);
}

}  // namespace
}  // namespace velmora::testing
