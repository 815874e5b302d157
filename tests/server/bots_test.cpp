// Bots among themselves: many seeded rounds finish, every bot move is legal
// and the policies make the choices they promise.
#include <gtest/gtest.h>

#include <algorithm>

#include "bots/policy.h"
#include "table_fixture.h"

namespace velmora::testing {
namespace {

using cards::CardValue;
using cards::ComboType;
using cards::MakeCard;

TEST(Bots, BotOnlyTablesFinishEveryRoundWithLegalPlays) {
  for (int wild : {0, 2, 4}) {
    auto settings = TableRig::defaults();
    settings.wildCardCount = wild;
    TableRig rig(settings, 1000 + wild);
    rig.table->fillWithBots();
    // For each of 0, 2 and 4 wild cards, seeded 1000 + wild, the table must settle 30 rounds
    // within 10000 scheduler steps.
    for (int guard = 0; guard < 10000 && rig.table->roundsSettled() < 30; ++guard) rig.scheduler.runUntilIdle(1);
    EXPECT_EQ(rig.table->roundsSettled(), 30u) << "wild cards " << wild;
    for (const auto& line : rig.host.logLines) {
      EXPECT_EQ(line.find("refused"), std::string::npos) << line;
      EXPECT_EQ(line.find("clock ran out"), std::string::npos) << line;
    }
  }
}

TEST(Bots, StrongHandsCallAndWeakOnesDoNot) {
  // The strong hand holds both jokers (ranks 16 and 17), two 15s and four 9s. The weak hand holds
  // five unconnected low singles.
  std::vector<CardValue> strong = {MakeCard(16, 0), MakeCard(17, 0), MakeCard(15, 0), MakeCard(15, 1),
                                   MakeCard(9, 0),  MakeCard(9, 1),  MakeCard(9, 2),  MakeCard(9, 3)};
  std::vector<CardValue> weak = {MakeCard(3, 0), MakeCard(5, 1), MakeCard(7, 2), MakeCard(8, 3), MakeCard(10, 0)};
  EXPECT_TRUE(bots::WantsLandlord(strong));
  EXPECT_FALSE(bots::WantsLandlord(weak));
}

// The server's bots play the move-based policy; the hint-based one still
// drives the load generator. Both keep these promises.
struct NamedPolicy {
  const char* name;
  // The policy under test, called with a view of the table and returning its choice.
  bots::PlayChoice (*choose)(const bots::PlayView&);
};
// Each policy test below loops over both entries.
const NamedPolicy kPolicies[] = {{"move-based", bots::ChooseBestPlay}, {"hint-based", bots::ChoosePlay}};

TEST(Bots, FollowsWithTheCheapestAnswerAndKeepsBombs) {
  for (const NamedPolicy& policy : kPolicies) {
    SCOPED_TRACE(policy.name);
    // The hand is a 6, a 9, a king and four 4s. Against a single 8 the 6 cannot win and the king
    // costs more, so the 9 is the cheapest single that wins, and the bomb is kept back.
    std::vector<CardValue> hand = {MakeCard(6, 0, false, 12), MakeCard(9, 0, false, 24), MakeCard(13, 0, false, 40),
                                   MakeCard(4, 0, false, 4),  MakeCard(4, 1, false, 5),  MakeCard(4, 2, false, 6),
                                   MakeCard(4, 3, false, 7)};
    bots::PlayView view;
    view.hand = hand;
    view.last.type = ComboType::Single;
    view.last.count = 1;
    view.last.ranks[0] = 8;
    bots::PlayChoice choice = policy.choose(view);
    ASSERT_FALSE(choice.pass);
    EXPECT_EQ(choice.type, ComboType::Single);
    EXPECT_EQ(cards::RankOf(choice.cards[0]), 9);

    view.last.ranks[0] = 14;  // only the bomb beats an ace
    EXPECT_TRUE(policy.choose(view).pass) << "no bomb while the opponents hold many cards";
    // A single opponent card left is what turns the ace into a trick worth bombing.
    view.fewestOpponentCards = 1;
    choice = policy.choose(view);
    ASSERT_FALSE(choice.pass);
    EXPECT_EQ(choice.type, ComboType::HardBomb) << "the bomb stops an opponent about to go out";
    // Raising the opponents' count back to 20 means only lastByPartner explains the pass, even
    // though the 6 beats the 5.
    view.fewestOpponentCards = 20;
    view.lastByPartner = true;
    view.last.ranks[0] = 5;
    EXPECT_TRUE(policy.choose(view).pass) << "a partner's play is left alone";
  }
}

TEST(Bots, LeadsShedLowCardsAndFinishWhenTheWholeHandIsOnePlay) {
  for (const NamedPolicy& policy : kPolicies) {
    SCOPED_TRACE(policy.name);
    // The hand is the straight 3-7, a 15 and a big joker. Leading, the policy plays the five-card
    // straight.
    std::vector<CardValue> hand = {MakeCard(3, 0, false, 0),  MakeCard(4, 0, false, 4),  MakeCard(5, 0, false, 8),
                                   MakeCard(6, 0, false, 12), MakeCard(7, 0, false, 16), MakeCard(15, 0, false, 48),
                                   MakeCard(17, 0, false, 53)};
    bots::PlayView view;
    view.hand = hand;
    bots::PlayChoice choice = policy.choose(view);
    ASSERT_FALSE(choice.pass);
    EXPECT_EQ(choice.type, ComboType::Straight);
    EXPECT_EQ(choice.count, 5);

    // When the whole hand is a single pair, the pair is played and the hand goes out.
    std::vector<CardValue> pair = {MakeCard(8, 0, false, 20), MakeCard(8, 1, false, 21)};
    view.hand = pair;
    choice = policy.choose(view);
    EXPECT_EQ(choice.type, ComboType::Pair);
    EXPECT_EQ(choice.count, 2);
  }
}

TEST(Bots, SmallestSinglePrefersANaturalCardAndAWildCardStandsForItself) {
  // A wild 5 with id 8 and a natural 5 with id 9. The natural id 9 is chosen; when only the wild
  // card is left it stands for its own rank, 5.
  std::vector<CardValue> hand = {MakeCard(5, 0, true, 8), MakeCard(5, 1, false, 9), MakeCard(9, 0, false, 24)};
  auto choice = bots::SmallestSingle(hand);
  EXPECT_EQ(cards::CardIdOf(choice.cards[0]), 9);
  std::vector<CardValue> onlyWild = {MakeCard(5, 0, true, 8)};
  choice = bots::SmallestSingle(onlyWild);
  EXPECT_EQ(cards::StoodForOf(choice.cards[0]), 5);
}


// Every card of the deck but `kept` (cards with ids 0..53 by rank and suit).
std::vector<CardValue> PlayedExcept(const std::vector<CardValue>& kept) {
  std::vector<CardValue> played;
  for (int id = 0; id < 54; ++id) {
    // Ids 52 and 53 are the jokers with ranks 16 and 17. Any other id has rank 3 + id / 4 and suit
    // id % 4, so id 21 is an 8 of suit 1.
    const CardValue card = id >= 52 ? MakeCard(static_cast<cards::RankValue>(id == 52 ? 16 : 17), 0, false, id)
                                    : MakeCard(static_cast<cards::RankValue>(3 + id / 4), id % 4, false, id);
    const bool held = std::any_of(kept.begin(), kept.end(), [&](CardValue k) { return cards::CardIdOf(k) == id; });
    if (!held) played.push_back(card);
  }
  return played;
}

TEST(Bots, EndgamePlaysTheUnbeatableCardFirstAndGoesOut) {
  // The bot holds the big joker and a 3; the opponents only a 4 and a 5.
  const std::vector<CardValue> hand = {MakeCard(17, 0, false, 53), MakeCard(3, 0, false, 0)};
  const std::vector<CardValue> opponents = {MakeCard(4, 0, false, 4), MakeCard(5, 0, false, 8)};
  std::vector<CardValue> kept = hand;
  kept.insert(kept.end(), opponents.begin(), opponents.end());
  // Every card but these four counts as played, so the bot can see that nothing left beats its
  // joker.
  const std::vector<CardValue> played = PlayedExcept(kept);
  bots::PlayView view;
  view.hand = hand;
  view.fewestOpponentCards = 1;
  view.played = played;
  bots::PlayChoice choice = bots::ChooseBestPlay(view);
  ASSERT_FALSE(choice.pass);
  EXPECT_EQ(cards::RankOf(choice.cards[0]), 17) << "the 3 first would hand the lead to a 4 or a 5";

  // Without knowing what was played a bomb could still beat the joker, but
  // no single can: the 3 stays the worse lead against one card.
  view.played = {};
  choice = bots::ChooseBestPlay(view);
  ASSERT_FALSE(choice.pass);
  EXPECT_EQ(cards::RankOf(choice.cards[0]), 17);
}

TEST(Bots, FarmerFeedsAPartnerAboutToGoOut) {
  const std::vector<CardValue> hand = {MakeCard(3, 0, false, 0),  MakeCard(4, 0, false, 4),
                                       MakeCard(5, 0, false, 8),  MakeCard(6, 0, false, 12),
                                       MakeCard(7, 0, false, 16), MakeCard(12, 0, false, 36)};
  bots::PlayView view;
  view.hand = hand;
  // As a farmer with no partner information, it leads the 3-7 straight, leaving only the queen.
  view.rolesKnown = true;
  view.isLandlord = false;
  bots::PlayChoice alone = bots::ChooseBestPlay(view);
  ASSERT_FALSE(alone.pass);
  EXPECT_EQ(alone.type, ComboType::Straight) << "the straight goes together";

  // A partner with one card who plays next is fed the lowest single, the 3, so it can get rid of
  // its last card.
  view.partnerCards = 1;
  view.partnerPlaysNext = true;
  bots::PlayChoice fed = bots::ChooseBestPlay(view);
  ASSERT_FALSE(fed.pass);
  EXPECT_EQ(fed.type, ComboType::Single);
  EXPECT_EQ(cards::RankOf(fed.cards[0]), 3);
}

TEST(Bots, NoLowSingleLedIntoAnOpponentsLastCard) {
  const std::vector<CardValue> hand = {MakeCard(3, 0, false, 0), MakeCard(8, 0, false, 20), MakeCard(8, 1, false, 21),
                                       MakeCard(12, 0, false, 36)};
  bots::PlayView view;
  view.hand = hand;
  // Facing an opponent with one card, it leads the pair of 8s rather than the low 3.
  view.fewestOpponentCards = 1;
  bots::PlayChoice choice = bots::ChooseBestPlay(view);
  ASSERT_FALSE(choice.pass);
  EXPECT_EQ(choice.type, ComboType::Pair);
}

}  // namespace
}  // namespace velmora::testing
