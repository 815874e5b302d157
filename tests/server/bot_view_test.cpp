// What a bot at a table knows at its turn: roles, partner and the cards seen,
// built the same way for the server's bots, auto-play and the arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bots/seat_view.h"
#include "table_fixture.h"

namespace velmora::testing {
namespace {

using bots::kNoSeat;
using cards::CardValue;
using cards::ComboType;
using cards::MakeCard;

cards::LastPlay SingleOf(cards::RankValue rank) {
  cards::LastPlay last;
  last.type = ComboType::Single;
  last.count = 1;
  last.ranks[0] = rank;
  return last;
}

TEST(BotView, RolesPartnerAndCountsByDistance) {
  struct Case {
    const char* name;
    int landlord, lastOwner;
    bool isLandlord, partnerNext, lastByPartner;
    int fewestOpponent, partnerCards;
  };
  // Card counts by distance: the seat itself 10, the next 7, the one after 4.
  const Case cases[] = {
      {"roles not yet known", kNoSeat, 2, false, false, false, 4, 0},
      {"the landlord itself", 0, 2, true, false, false, 4, 0},
      {"farmer, landlord next, partner played", 1, 2, false, false, true, 7, 4},
      {"farmer, partner next, landlord played", 2, 2, false, true, false, 4, 7},
      {"farmer, partner next and played", 2, 1, false, true, true, 4, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bots::SeatFacts facts;
    facts.last = SingleOf(5);
    facts.cardCounts = {10, 7, 4};
    facts.landlord = c.landlord;
    facts.lastOwner = c.lastOwner;
    const bots::PlayView view = bots::ViewAtTurn(facts);
    EXPECT_EQ(view.rolesKnown, c.landlord != kNoSeat);
    EXPECT_EQ(view.isLandlord, c.isLandlord);
    EXPECT_EQ(view.partnerPlaysNext, c.partnerNext);
    EXPECT_EQ(view.lastByPartner, c.lastByPartner);
    EXPECT_EQ(view.fewestOpponentCards, c.fewestOpponent);
    EXPECT_EQ(view.partnerCards, c.partnerCards);
  }
}

TEST(BotView, AFarmerWhoseOnlyAnswerIsABombLetsItsPartnersPlayStand) {
  // Nothing but the bomb beats the ace, and the bomb alone does not end the hand.
  const std::vector<CardValue> hand = {MakeCard(7, 0, false, 16), MakeCard(7, 1, false, 17), MakeCard(7, 2, false, 18),
                                       MakeCard(7, 3, false, 19), MakeCard(3, 0, false, 0),  MakeCard(4, 0, false, 4)};
  bots::SeatFacts facts;
  facts.hand = hand;
  facts.last = SingleOf(14);
  facts.lastOwner = 2;
  facts.cardCounts = {6, 1, 1};  // the landlord and the partner each have one card left
  facts.landlord = 1;
  EXPECT_TRUE(bots::ChooseBestPlay(bots::ViewAtTurn(facts)).pass) << "the partner's ace wins the trick";
  facts.landlord = 2;  // the same ace from the landlord about to go out is bombed
  const bots::PlayChoice choice = bots::ChooseBestPlay(bots::ViewAtTurn(facts));
  ASSERT_FALSE(choice.pass);
  EXPECT_EQ(choice.type, ComboType::HardBomb);
}

TEST(BotView, TheTableRecordsEveryCardPlayedAsDealt) {
  for (int wild : {0, 4}) {
    SCOPED_TRACE(wild);
    auto settings = TableRig::defaults();
    settings.wildCardCount = wild;
    TableRig rig(settings, 500 + wild);
    rig.table->fillWithBots();
    int checkedTurns = 0;
    for (int guard = 0; guard < 20000 && rig.table->roundsSettled() < 3; ++guard) {
      rig.scheduler.runUntilIdle(1);
      if (rig.table->phase() != server::Phase::Playing) continue;
      // Hands and the cards played make the whole deck again, each card once.
      std::multiset<int> ids;
      for (int seat = 0; seat < 3; ++seat)
        for (CardValue c : rig.table->hand(seat)) ids.insert(cards::CardIdOf(c));
      for (CardValue c : rig.table->playedCards()) {
        ids.insert(cards::CardIdOf(c));
        EXPECT_EQ(c, cards::WithoutStoodFor(c));
      }
      ASSERT_EQ(ids.size(), 54u);
      ASSERT_EQ(std::set<int>(ids.begin(), ids.end()).size(), 54u);
      if (!rig.table->playedCards().empty()) ++checkedTurns;
    }
    EXPECT_EQ(rig.table->roundsSettled(), 3u);
    EXPECT_GT(checkedTurns, 10);
  }
}

}  // namespace
}  // namespace velmora::testing
