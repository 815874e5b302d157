// The table's rules on virtual time: deal, calling, play judging, clocks,
// settlement, coins, departures and chat.
#include <gtest/gtest.h>

#include <set>

#include "bots/policy.h"
#include "server/table/packets.h"
#include "table_fixture.h"
#include "wire/byte_order.h"
#include "wire/text.h"

namespace velmora::testing {
namespace {

using cards::CardValue;
using server::Phase;

// Reads count four-byte little-endian values starting at offset. For example, offset 16 with count
// 17 spans bytes 16 to 83.
std::vector<CardValue> cardsOf(const Packet& p, std::size_t offset, int count) {
  std::vector<CardValue> out;
  for (int k = 0; k < count; ++k) out.push_back(static_cast<CardValue>(wire::u32le(p, offset + 4 * k)));
  return out;
}

// Answers the calling with "take" from whoever is asked first.
void callFirstAsked(TableRig& rig) {
  // A failed ASSERT returns only from this helper, so the calling test goes on after it.
  ASSERT_EQ(rig.table->phase(), Phase::Calling);
  rig.table->onPacket(rig.table->turn(), callAnswer(true));
  ASSERT_EQ(rig.table->phase(), Phase::Playing);
}

// Plays the round to its end, every seat choosing as a bot would and sending
// real play packets.
void playOut(TableRig& rig) {
  // The cap of 500 moves ends the loop if the round never leaves Playing.
  for (int moves = 0; rig.table->phase() == Phase::Playing && moves < 500; ++moves) {
    const int seat = rig.table->turn();
    bots::PlayView view;
    // The view is built from live table state, and the choice goes through real packets, so the
    // table's own judging path handles every move.
    view.hand = rig.table->hand(seat);
    view.last = rig.table->lastPlay();
    view.wild = rig.table->wild();
    bots::PlayChoice choice = bots::ChoosePlay(view);
    if (choice.pass) rig.table->onPacket(seat, passPacket());
    else rig.table->onPacket(seat, playPacket(choice.type, std::span(choice.cards.data(), choice.count)));
  }
}

TEST(TableTest, DealGivesEveryoneSeventeenCardsOfOneDeck) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  ASSERT_EQ(rig.table->phase(), Phase::Calling);
  std::set<int> ids;
  int wildCards = 0;
  for (server::SessionId s = 1; s <= 3; ++s) {
    // Each session must get exactly one command-1 packet.
    auto deals = rig.host.received(s, 1);
    ASSERT_EQ(deals.size(), 1u);
    const Packet& p = deals[0];
    EXPECT_EQ(p[96], 4);
    // The wild rank sits in bits 8 to 15 of the big-endian 32-bit value at byte 8.
    const int wildRank = (wire::i32be(p, 8) >> 8) & 0xFF;
    EXPECT_GE(wildRank, 3);
    EXPECT_LE(wildRank, 15);
    for (CardValue c : cardsOf(p, 16, 17)) {
      ids.insert(cards::CardIdOf(c));
      EXPECT_TRUE(cards::IsDealtCard(c));
      if (cards::IsWild(c)) {
        ++wildCards;
        EXPECT_EQ(cards::RankOf(c), wildRank);
      }
    }
    // Four card values start at byte 100, and each of them must be wild.
    for (CardValue c : cardsOf(p, 100, 4)) EXPECT_TRUE(cards::IsWild(c));
  }
  // 3 × 17 = 51 distinct ids means no card was dealt twice.
  EXPECT_EQ(ids.size(), 51u);
  EXPECT_LE(wildCards, 4);
}

TEST(TableTest, CallingAsksInTurnOrderAndDealsAgainWhenAllGiveUp) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  const int first = rig.table->turn();
  rig.table->onPacket(first, callAnswer(false));
  // The question goes to the next seat after the one that gave up.
  const int second = server::nextSeat(first);
  EXPECT_EQ(rig.table->turn(), second);
  const Packet question = rig.host.received(1, 3).back();
  EXPECT_EQ(question[6], server::seatMask(second));
  EXPECT_EQ(question[9], server::seatMask(first));
  EXPECT_EQ(question[11], 1);
  EXPECT_EQ(question[15], 16);

  // The first seat has already answered, so its second answer is not asked for and the turn stays
  // put.
  rig.table->onPacket(first, callAnswer(true));  // not asked: refused
  EXPECT_EQ(rig.table->turn(), second);
  rig.table->onPacket(second, callAnswer(false));
  // All three seats have given up, so the round is dropped, with byte 15 set to 250.
  rig.table->onPacket(server::nextSeat(second), callAnswer(false));
  const Packet abandoned = rig.host.received(2, 3).back();
  EXPECT_EQ(abandoned[15], 250);
  EXPECT_EQ(abandoned[11], 1);
  // redealMs is 0, so the re-deal timer is due at once, and settle() runs it.
  rig.settle();
  EXPECT_EQ(rig.host.received(2, 1).size(), 2u) << "a new deal follows without any request";
}

TEST(TableTest, LandlordGetsTheBottomCardsAndLeads) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  const int landlord = rig.table->turn();
  // callFirstAsked takes on behalf of the first seat asked, so that seat becomes the landlord.
  callFirstAsked(rig);
  const Packet reveal = rig.host.received(1, 3).back();
  EXPECT_EQ(reveal[9], server::seatMask(landlord));
  EXPECT_EQ(reveal[11], 16);
  // The test reads the 16-bit field at byte 30, which the base-score test later reads as the shown
  // base.
  EXPECT_EQ(wire::i16be(reveal, 30), 10);
  auto bottom = cardsOf(reveal, 16, 3);
  auto hand = rig.table->hand(landlord);
  // 17 dealt cards plus the 3 bottom cards make 20.
  ASSERT_EQ(hand.size(), 20u);
  for (CardValue c : bottom) EXPECT_NE(std::find(hand.begin(), hand.end(), c), hand.end());
  const Packet opening = rig.host.received(1, 6).back();
  EXPECT_EQ(opening[6], server::seatMask(landlord));
  EXPECT_EQ(opening[11], server::seatMask(landlord));
  EXPECT_EQ(opening[15], 1);
  // The opening packet carries a card count of 0 at byte 17.
  EXPECT_EQ(opening[17], 0);
}

TEST(TableTest, RefusedPlaysLeaveTheTableUnchangedOrCountAsATimeOut) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  const int leader = rig.table->turn();
  const int other = server::nextSeat(leader);
  // relaysBefore counts the command-6 packets already sent to session 1, so a dropped move leaves
  // the count unchanged.
  const auto relaysBefore = rig.host.received(1, 6).size();
  const std::vector<CardValue> otherHand(rig.table->hand(other).begin(), rig.table->hand(other).end());

  // Out of turn: dropped, nothing moves.
  rig.table->onPacket(other, playPacket(cards::ComboType::Single, std::span(otherHand.data(), 1)));
  EXPECT_EQ(rig.host.received(1, 6).size(), relaysBefore);
  EXPECT_EQ(rig.table->hand(other).size(), 17u);
  EXPECT_EQ(rig.table->turn(), leader);

  // In turn but with someone else's card, or a wrong type, or a pass on a
  // lead: refused, and the server plays the leader's smallest single for it.
  const std::vector<CardValue> leaderHand(rig.table->hand(leader).begin(), rig.table->hand(leader).end());
  // The leader sends a card from another hand. The table refuses it and plays the leader's
  // smallest single instead.
  rig.table->onPacket(leader, playPacket(cards::ComboType::Single, std::span(otherHand.data(), 1)));
  EXPECT_EQ(rig.host.received(1, 6).size(), relaysBefore + 1);
  const Packet relay = rig.host.received(1, 6).back();
  EXPECT_EQ(relay[6], server::seatMask(leader));
  EXPECT_EQ(relay[17], 1);
  EXPECT_EQ(relay[18], 1);
  const CardValue smallest = bots::SmallestSingle(leaderHand).cards[0];
  // Byte 23, the last byte of the first four-byte card value at 20, carries the card id.
  EXPECT_EQ(relay[23], cards::CardIdOf(smallest));
  // 20 cards minus the forced single leaves 19.
  EXPECT_EQ(rig.table->hand(leader).size(), 19u);
  EXPECT_TRUE(std::any_of(rig.host.logLines.begin(), rig.host.logLines.end(),
                          [](const std::string& l) { return l.find("refused play") != std::string::npos; }));
}

TEST(TableTest, ClaimedTypeMustMatchTheCards) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  const int leader = rig.table->turn();
  std::vector<CardValue> hand(rig.table->hand(leader).begin(), rig.table->hand(leader).end());
  // Two cards of different natural ranks claimed as a pair.
  std::vector<CardValue> pair;
  // Picks the first non-wild card, then the first non-wild card of a different rank, and stops at
  // two.
  for (CardValue c : hand)
    if (!cards::IsWild(c) && (pair.empty() || cards::RankOf(c) != cards::RankOf(pair[0])) && pair.size() < 2)
      pair.push_back(c);
  ASSERT_EQ(pair.size(), 2u);
  rig.table->onPacket(leader, playPacket(cards::ComboType::Pair, pair));
  const Packet relay = rig.host.received(1, 6).back();
  EXPECT_EQ(relay[17], 1) << "refused, the time-out single was played instead";
}

TEST(TableTest, SilentPlayersAreActedForWhenTheClockRunsOut) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  const int asked = rig.table->turn();
  // After the call clock plus the grace period, a silent caller counts as giving up.
  rig.scheduler.advance(std::chrono::seconds(rig.settings.callClockSeconds + rig.settings.graceSeconds));
  EXPECT_EQ(rig.table->turn(), server::nextSeat(asked)) << "a silent caller gives up";
  callFirstAsked(rig);
  const int leader = rig.table->turn();
  // The same wait on the turn clock makes the silent leader play; a second wait makes the next
  // seat pass.
  rig.scheduler.advance(std::chrono::seconds(rig.settings.turnClockSeconds + rig.settings.graceSeconds));
  EXPECT_EQ(rig.host.received(1, 6).back()[17], 1) << "a silent leader plays its smallest single";
  rig.scheduler.advance(std::chrono::seconds(rig.settings.turnClockSeconds + rig.settings.graceSeconds));
  const Packet pass = rig.host.received(1, 6).back();
  EXPECT_EQ(pass[6], server::seatMask(server::nextSeat(leader)));
  EXPECT_EQ(pass[17], 0) << "a silent follower passes";
}

TEST(TableTest, AWholeRoundAccountsForEveryCardAndSettlesZeroSum) {
  TableRig rig;
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  playOut(rig);
  // Waiting after one settled round shows that the round ended through play, not through the move
  // cap.
  ASSERT_EQ(rig.table->phase(), Phase::Waiting);
  ASSERT_EQ(rig.table->roundsSettled(), 1u);

  std::set<int> played;
  for (const Packet& relay : rig.host.received(1, 6))
    for (CardValue c : cardsOf(relay, 20, relay[17])) EXPECT_TRUE(played.insert(cards::CardIdOf(c)).second);
  for (server::SessionId s = 1; s <= 3; ++s) {
    auto settlements = rig.host.received(s, 9);
    ASSERT_EQ(settlements.size(), 1u);
    const Packet& p = settlements[0];
    std::set<int> all = played;
    const int self = static_cast<int>(s) - 1;
    for (CardValue c : rig.table->hand(self)) all.insert(cards::CardIdOf(c));
    EXPECT_EQ(p[176], server::seatMask((self + 1) % 3));
    EXPECT_EQ(p[177], server::seatMask((self + 2) % 3));
    // Two 20-slot hands start at bytes 16 and 96, since 20 × 4 = 80 bytes apart. Empty slots hold
    // 0 and are skipped.
    for (int h = 0; h < 2; ++h)
      for (CardValue c : cardsOf(p, 16 + 80 * h, 20))
        if (c != 0) all.insert(cards::CardIdOf(c));
    // Played cards, the own hand and the two shown hands must together cover all 54 ids.
    EXPECT_EQ(all.size(), 54u);

    std::int64_t sum = 0;
    for (int k = 0; k < 3; ++k) {
      const auto magnitude = static_cast<std::int64_t>(wire::readLE<std::uint64_t>(p, 192 + 8 * k).value());
      // A nonzero sign byte at 188 + k means a positive magnitude. For example, +200, −100 and
      // −100 sum to 0.
      sum += p[188 + k] ? magnitude : -magnitude;
      const auto finalMagnitude = static_cast<std::int64_t>(wire::readLE<std::uint64_t>(p, 220 + 8 * k).value());
      const std::int64_t finalAmount = p[216 + k] ? finalMagnitude : -finalMagnitude;
      // The final signed amount must equal the coinsDelta the host recorded for the seat named by
      // the mask at byte 184 + k.
      EXPECT_EQ(finalAmount, rig.host.settlements[0][server::seatOfMask(p[184 + k])].coinsDelta);
      EXPECT_GE(p[244 + k], 1);
    }
    EXPECT_EQ(sum, 0);
  }
}

TEST(TableTest, TheSettlementCountsFromTheBaseScoreTheLandlordPacketShowed) {
  // The landlord packet carries the base score in 15 bits; the score sheet
  // shows that figure, so the totals must be multiples of it as well.
  auto settings = TableRig::defaults();
  // 40000 is above 32767, the largest value 15 bits can hold, so the test checks the totals
  // against the shown base rather than the setting.
  settings.baseScore = 40000;
  TableRig rig(settings);
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  const std::int64_t shownBase = wire::i16be(rig.host.received(1, 3).back(), 30);
  ASSERT_GT(shownBase, 0);
  playOut(rig);
  const Packet p = rig.host.received(1, 9).at(0);
  for (int k = 0; k < 3; ++k) {
    const int seat = server::seatOfMask(p[184 + k]);
    if (seat == rig.table->landlord()) continue;
    const auto magnitude = static_cast<std::int64_t>(wire::readLE<std::uint64_t>(p, 192 + 8 * k).value());
    ASSERT_EQ(magnitude % shownBase, 0) << "farmer total " << magnitude << " over base " << shownBase;
    const std::int64_t multiplier = magnitude / shownBase;
    // x & (x − 1) is 0 for powers of two: 4 & 3 = 0, but 6 & 5 = 4.
    EXPECT_EQ(multiplier & (multiplier - 1), 0) << "a power of two";
  }
}

TEST(TableTest, APlayerShortOfCoinsAfterASettlementIsSentAway) {
  auto settings = TableRig::defaults();
  // The minimum is far above the 10000 coins each human starts with, so every seat is short after
  // the settlement.
  settings.minimumCoins = 1'000'000;  // nobody keeps enough
  TableRig rig(settings);
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  playOut(rig);
  ASSERT_EQ(rig.table->roundsSettled(), 1u);
  std::vector<int> named;
  for (const Packet& p : rig.host.received(1, 16)) {
    // Every command-16 packet to session 1 has 3 at byte 15, and byte 6 names the seat that
    // leaves.
    EXPECT_EQ(p[15], 3);
    named.push_back(p[6]);
  }
  EXPECT_EQ(named.front(), 1) << "seat 0 is named first";
  // All three sessions are reported unseated, and the table ends empty.
  EXPECT_EQ(rig.host.unseatedSessions.size(), 3u);
  EXPECT_EQ(rig.table->occupiedCount(), 0);
}

TEST(TableTest, AFailedSettlementWriteShowsNothingPaid) {
  TableRig rig;
  rig.host.failSettlement = true;
  rig.seatThreeHumans();
  rig.allReady();
  callFirstAsked(rig);
  playOut(rig);
  const Packet p = rig.host.received(1, 9).at(0);
  // recordSettlement gave done nullopt, so every final amount at byte 220 + 8k must be 0.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(wire::readLE<std::uint64_t>(p, 220 + 8 * k).value(), 0u);
}

TEST(TableTest, DeparturesBetweenAndDuringRounds) {
  TableRig rig;
  rig.seatThreeHumans();
  // Seat 2 holds cat, session 3. The others get a command-21 packet with the name, and the player
  // who left gets none.
  rig.table->leave(2);
  auto left = rig.host.received(1, 21);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(wire::readSingleByteText(left[0], wire::Field{16, 16}), "cat");
  EXPECT_TRUE(rig.host.received(3, 21).empty());

  // dan takes the freed seat with session 4.
  rig.table->seatHuman(rig.host.human("dan"), 4);
  rig.allReady();
  ASSERT_TRUE(rig.table->roundInProgress());
  // A departure during a round ends it. Byte 15 is 1 and byte 6 is 2 in the packet each remaining
  // session gets.
  rig.table->leave(1);
  auto ended = rig.host.received(1, 16);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0][15], 1);
  EXPECT_EQ(ended[0][6], 2);
  EXPECT_EQ(rig.host.received(4, 16).size(), 1u);
  EXPECT_FALSE(rig.table->roundInProgress());
}

TEST(TableTest, BotsFillEmptySeatsAfterTheDelayAndPlayWhenTheHumanIsReady) {
  TableRig rig;
  rig.table->seatHuman(rig.host.human("ann"), 1);
  // botFillMs is 1000, so at 999 ms only the human is seated, and one more millisecond fills both
  // seats.
  rig.scheduler.advance(std::chrono::milliseconds(999));
  EXPECT_EQ(rig.table->occupiedCount(), 1);
  rig.scheduler.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(rig.table->occupiedCount(), 3);
  // settle() runs the bot-readiness timers due now, which gives two command-23 packets, one for
  // each bot.
  rig.settle();
  EXPECT_EQ(rig.host.received(1, 20).size(), 3u);
  EXPECT_EQ(rig.host.received(1, 23).size(), 2u) << "both bots are ready";
  rig.table->onPacket(0, startRequest());
  EXPECT_EQ(rig.host.received(1, 1).size(), 1u);
  // The human gives up and lets every clock run out; the bots finish the round.
  for (int i = 0; i < 400 && rig.table->roundsSettled() == 0; ++i) {
    rig.settle();
    if (rig.table->roundsSettled() == 0) rig.scheduler.advance(std::chrono::seconds(30));
  }
  EXPECT_EQ(rig.table->roundsSettled(), 1u);
  rig.table->leave(0);
  EXPECT_EQ(rig.table->occupiedCount(), 0) << "bots leave with the last human";
  // Seats emptied by the last human's departure release their bots through releaseBot, which
  // empties botsSeated.
  EXPECT_TRUE(rig.host.botsSeated.empty());
}

TEST(TableTest, PrivateLinesReachOnlyTheirTwoPlayersAndTwoQuickLinesBothGoOut) {
  TableRig rig;
  rig.seatThreeHumans();
  Packet line = Packet::withCommand(19);
  // Byte 11 holds the seat mask of the addressee, here seat 1.
  line[11] = server::seatMask(1);
  wire::writeText(line, wire::Field{16, 200}, "ann对ben说道： 秘密");
  rig.table->onPacket(0, line);
  EXPECT_EQ(rig.host.received(1, 19).size(), 1u);
  EXPECT_EQ(rig.host.received(2, 19).size(), 1u);
  EXPECT_TRUE(rig.host.received(3, 19).empty());
  const Packet relayed = rig.host.received(2, 19)[0];
  // The relay shows byte 6 = 1 and byte 11 = 2, and the text arrives as double-byte text.
  EXPECT_EQ(relayed[6], 1);
  EXPECT_EQ(relayed[11], 2);
  EXPECT_EQ(wire::readDoubleByteText(relayed, wire::Field{16, 200}), "ann对ben说道： 秘密");

  Packet publicLine = Packet::withCommand(19);
  wire::writeText(publicLine, wire::Field{16, 200}, "hello");
  rig.host.clock += std::chrono::milliseconds(500);
  rig.table->onPacket(0, publicLine);
  EXPECT_EQ(rig.host.received(3, 19).size(), 1u) << "a person's pace is never held back";
  rig.host.clock += std::chrono::milliseconds(300);
  rig.table->onPacket(0, publicLine);
  EXPECT_EQ(rig.host.received(3, 19).size(), 2u);

  Packet toNobody = publicLine;
  // A mask of 9 names no seat. The one-second gap keeps pacing from being the reason the line is
  // dropped.
  toNobody[11] = 9;
  rig.host.clock += std::chrono::seconds(1);
  rig.table->onPacket(1, toNobody);
  EXPECT_EQ(rig.host.received(3, 19).size(), 2u) << "a line to a seat that does not exist goes nowhere";
}

}  // namespace
}  // namespace velmora::testing
