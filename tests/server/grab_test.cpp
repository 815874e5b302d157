// The blind grab and the doubling calls on virtual time: who is offered what
// and in which order, what is announced, what is refused, the silent player in
// every phase, and the stakes the settlement is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "server/table/packets.h"
#include "table_fixture.h"
#include "wire/byte_order.h"

namespace velmora::testing {
namespace {

using server::Phase;
using server::nextSeat;
using server::seatMask;

server::TableSettings grabSettings() {
  server::TableSettings s = TableRig::defaults();
  s.calling = server::CallingKind::BlindGrab;
  s.baseScore = 25;
  return s;
}

Packet answer(std::uint8_t code) {
  Packet p = Packet::withCommand(2);
  p.setSubCommand(code);
  return p;
}

server::SessionId sessionOf(int seat) { return static_cast<server::SessionId>(seat + 1); }

constexpr std::uint8_t kBlind = server::kAnswerTakeLandlord, kLook = server::kAnswerLook,
                       kTake = server::kAnswerTakeLandlord, kPass = server::kAnswerPass;

struct GrabCase {
  const char* name;
  std::vector<std::uint8_t> answers;  // from the first seat offered on, as the seats answer
  int landlordAfterFirst;             // seats after the first; -1: dealt again
  bool blind;
};

class GrabChoice : public ::testing::TestWithParam<GrabCase> {};

TEST_P(GrabChoice, LandlordRevealAndWhoSawWhat) {
  const GrabCase& c = GetParam();
  TableRig rig(grabSettings());
  rig.seatThreeHumans();
  rig.allReady();
  const int first = rig.table->turn();
  const auto offered = rig.host.received(1, 2);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].subCommand(), server::kGrabChoice);
  EXPECT_EQ(offered[0][6], seatMask(first));

  std::vector<int> lookers;
  int seat = first;
  for (std::uint8_t code : c.answers) {
    ASSERT_EQ(rig.table->turn(), seat);
    const bool choosing = rig.host.received(sessionOf(seat), 2).back().subCommand() == server::kGrabChoice;
    rig.table->onPacket(seat, answer(code));
    if (choosing && code == kLook) lookers.push_back(seat);
    if (!choosing && code == kPass) seat = nextSeat(seat);
  }
  int landlord = first;
  for (int k = 0; k < c.landlordAfterFirst; ++k) landlord = nextSeat(landlord);
  // A looker alone sees its cards turn up, and is then offered the role;
  // after a blind grab the farmers who had not looked see theirs, the
  // landlord does not.
  for (int s = 0; s < 3; ++s) {
    int turnedUp = 0;
    for (const Packet& p : rig.host.received(sessionOf(s), 2)) turnedUp += p[11] == server::kHandTurnedUp;
    const auto looked = std::count(lookers.begin(), lookers.end(), s);
    const bool blindFarmer = c.blind && s != landlord;
    EXPECT_EQ(turnedUp, blindFarmer ? 1 : looked) << "seat " << s;
  }

  if (c.landlordAfterFirst < 0) {
    const auto calls = rig.host.received(1, 3);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().subCommand(), server::kCallAbandoned);
    rig.settle();
    EXPECT_EQ(rig.table->roundsDealt(), 2u);
    return;
  }
  EXPECT_EQ(rig.table->landlord(), landlord);
  EXPECT_EQ(rig.table->hand(landlord).size(), 20u);
  // The blind landlord packet is command 2 byte 11 = 32; a role taken after
  // looking is revealed face up by command 3. Both carry the bottom cards and
  // the base score.
  std::vector<Packet> reveals;
  for (const Packet& p : rig.host.received(2, c.blind ? 2 : 3))
    if (p[11] == (c.blind ? server::kLandlordGrabbedBlind : server::kAnnounceLandlord)) reveals.push_back(p);
  ASSERT_EQ(reveals.size(), 1u);
  const Packet& reveal = reveals[0];
  EXPECT_EQ(reveal[9], seatMask(landlord));
  EXPECT_EQ(wire::i16be(reveal, 30), 25);
  for (int g = 0; g < 3; ++g) EXPECT_EQ(wire::u32le(reveal, 16 + 4 * g), static_cast<std::uint32_t>(rig.table->hand(landlord)[17 + g]));
  // The doubling calls follow: the farmer after the landlord is offered dao.
  EXPECT_EQ(rig.table->phase(), Phase::Calling);
  const Packet offer = rig.host.received(1, 2).back();
  EXPECT_EQ(offer.subCommand(), server::kOfferDao);
  EXPECT_EQ(offer[6], seatMask(nextSeat(landlord)));
  EXPECT_EQ(offer[11], 0) << "nothing announced yet";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GrabChoice,
    ::testing::Values(GrabCase{"first grabs blind", {kBlind}, 0, true},
                      GrabCase{"first looks and takes it", {kLook, kTake}, 0, false},
                      GrabCase{"two pass, the third grabs blind", {kLook, kPass, kLook, kPass, kBlind}, 2, true},
                      GrabCase{"the second looks and takes it", {kLook, kPass, kLook, kTake}, 1, false},
                      GrabCase{"all three pass: dealt again", {kLook, kPass, kLook, kPass, kLook, kPass}, -1, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A table whose landlord grabbed blind, its first farmer asked dao.
struct Doubling : ::testing::Test {
  Doubling() {
    rig.seatThreeHumans();
    rig.allReady();
    landlord = rig.table->turn();
    rig.table->onPacket(landlord, answer(kBlind));
    farmerA = nextSeat(landlord);
    farmerB = nextSeat(farmerA);
  }
  TableRig rig{grabSettings()};
  int landlord = -1, farmerA = -1, farmerB = -1;
};

struct DoublingCase {
  const char* name;
  // Each step: the seat (0 first farmer, 1 second farmer, 2 landlord) that
  // must be offered, the offer, and its answer.
  struct Step {
    int who;
    std::uint8_t offer;
    std::uint8_t answer;
  };
  std::vector<Step> steps;
  std::array<int, 3> codes;      // first farmer, second farmer, landlord
  std::array<int, 2> exponents;  // of the farmers: blind grab + the calls
};

class DoublingOrder : public Doubling, public ::testing::WithParamInterface<DoublingCase> {};

TEST_P(DoublingOrder, OffersInOrderAnnouncedToAllAndCountedOnce) {
  const DoublingCase& c = GetParam();
  const std::array<int, 3> seatOf{farmerA, farmerB, landlord};
  std::size_t seen = rig.host.received(1, 2).size();
  for (const auto& step : c.steps) {
    const int seat = seatOf[step.who];
    const Packet offer = rig.host.received(1, 2).back();
    ASSERT_EQ(offer[6], seatMask(seat)) << "offer " << int(step.offer);
    ASSERT_EQ(offer.subCommand(), step.offer);
    ASSERT_EQ(rig.table->turn(), seat);
    rig.table->onPacket(seat, answer(step.answer));
    // The answer reaches every player, announced with its seat.
    for (server::SessionId session = 1; session <= 3; ++session) {
      const Packet announced = rig.host.received(session, 2).back();
      EXPECT_EQ(announced[9], seatMask(seat));
      EXPECT_EQ(announced[11], step.answer);
    }
    EXPECT_EQ(rig.host.received(1, 2).size(), ++seen) << "one packet per answer";
  }
  ASSERT_EQ(rig.table->phase(), Phase::Playing) << "no further offer";
  EXPECT_EQ(rig.host.received(1, 2).back().subCommand(), 0);
  EXPECT_EQ(rig.table->turn(), landlord) << "the landlord leads";
  const auto& d = rig.table->doubling();
  EXPECT_EQ(d.calls[farmerA], c.codes[0]);
  EXPECT_EQ(d.calls[farmerB], c.codes[1]);
  EXPECT_EQ(d.calls[landlord], c.codes[2]);
  server::RoundFacts facts;
  facts.landlord = landlord;
  facts.doubling = d;
  facts.baseScore = 25;
  facts.coins = {1'000'000, 1'000'000, 1'000'000};
  const auto amounts = server::settleRound(facts);
  EXPECT_EQ(amounts.multiplierExponent[farmerA], c.exponents[0]);
  EXPECT_EQ(amounts.multiplierExponent[farmerB], c.exponents[1]);
}

using S = DoublingCase::Step;
constexpr std::uint8_t kDao = server::kOfferDao, kLa = server::kOfferLa, kWo = server::kOfferWo,
                       kLei = server::kOfferLei;

INSTANTIATE_TEST_SUITE_P(
    Calls, DoublingOrder,
    ::testing::Values(
        DoublingCase{"nobody doubles", {S{0, kDao, kPass}, S{1, kDao, kPass}}, {0, 0, 0}, {1, 1}},
        DoublingCase{"dao unanswered", {S{0, kDao, kPass}, S{1, kDao, 2}, S{2, kLa, kPass}}, {0, 1, 0}, {1, 2}},
        DoublingCase{"dao and la, no wo",
                     {S{0, kDao, 2}, S{1, kDao, kPass}, S{2, kLa, 4}, S{0, kWo, kPass}},
                     {1, 0, 1},
                     {3, 1}},
        DoublingCase{"every call once",
                     {S{0, kDao, 2}, S{1, kDao, kPass}, S{2, kLa, 4}, S{0, kWo, 8}, S{2, kLei, 16}},
                     {2, 0, 2},
                     {5, 1}},
        DoublingCase{"both dao, one wo, lei answers only that one",
                     {S{0, kDao, 2}, S{1, kDao, 2}, S{2, kLa, 4}, S{0, kWo, kPass}, S{1, kWo, 8}, S{2, kLei, 16}},
                     {1, 2, 2},
                     {3, 5}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(Doubling, AnswersNotOfferedOrFromOthersAreRefused) {
  for (std::uint8_t wrong : {0, 4, 8, 16, 32, 64, 255}) {
    rig.table->onPacket(farmerA, answer(wrong));
    EXPECT_EQ(rig.table->turn(), farmerA) << int(wrong);
  }
  rig.table->onPacket(farmerB, answer(2));
  rig.table->onPacket(landlord, answer(4));
  EXPECT_EQ(rig.table->turn(), farmerA);
  EXPECT_EQ(rig.host.received(1, 2).back()[11], 0) << "nothing announced";
  rig.table->onPacket(farmerA, answer(2));
  EXPECT_EQ(rig.table->turn(), farmerB);
  const Packet announced = rig.host.received(1, 2).back();
  EXPECT_EQ(announced[9], seatMask(farmerA));
  EXPECT_EQ(announced[11], 2);
}

// Each phase waits the client's 10 s plus the grace, then answers as the
// client's own time-out would: a grab choice looks, the role is passed on, a
// doubling offer is passed.
TEST(GrabTimeouts, ASilentPlayerIsDecidedForAfterTheClientsClockInEveryPhase) {
  server::TableSettings s = grabSettings();
  s.callClockSeconds = 30;  // the offers' clock is the client's 10 s, whatever this says
  TableRig rig(s);
  rig.seatThreeHumans();
  rig.allReady();
  const auto waitOut = [&](int seat) {
    rig.scheduler.advance(std::chrono::seconds(10 + s.graceSeconds - 1));
    EXPECT_EQ(rig.table->turn(), seat) << "still the client's clock";
    rig.scheduler.advance(std::chrono::seconds(1));
  };
  const int first = rig.table->turn();
  waitOut(first);
  ASSERT_EQ(rig.host.received(sessionOf(first), 2).size(), 3u) << "grab choice, own cards up, role offered";
  EXPECT_EQ(rig.host.received(sessionOf(first), 2)[1][11], server::kHandTurnedUp);
  EXPECT_EQ(rig.host.received(sessionOf(first), 2)[2].subCommand(), server::kOfferLandlord);
  EXPECT_EQ(rig.table->turn(), first);

  waitOut(first);
  const int second = nextSeat(first);
  EXPECT_EQ(rig.table->turn(), second) << "the role passed on";
  EXPECT_EQ(rig.host.received(1, 2).back().subCommand(), server::kGrabChoice);

  rig.table->onPacket(second, answer(kBlind));
  const int farmer = nextSeat(second);
  waitOut(farmer);
  EXPECT_EQ(rig.table->turn(), nextSeat(farmer));
  const Packet passed = rig.host.received(1, 2).back();
  EXPECT_EQ(passed[9], seatMask(farmer));
  EXPECT_EQ(passed[11], kPass);
  waitOut(nextSeat(farmer));
  EXPECT_EQ(rig.table->phase(), Phase::Playing);
  EXPECT_EQ(rig.table->doubling().calls, (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_TRUE(rig.table->doubling().blindGrab);
}

TEST(GrabBots, BotsAnswerEveryPhaseAndSettleRounds) {
  server::TableSettings s = grabSettings();
  TableRig rig(s);
  rig.table->seatHuman(rig.host.human("ann", 1'000'000'000'000), 1);
  rig.table->fillWithBots();
  int blind = 0, doubled = 0;
  for (int round = 0; round < 40; ++round) {
    rig.table->onPacket(0, startRequest());
    rig.settle();
    // The human at seat 0 stays silent: the clocks decide for it.
    for (int tick = 0; rig.table->roundsSettled() == static_cast<std::uint64_t>(round) && tick < 2000; ++tick)
      rig.scheduler.advance(std::chrono::seconds(1));
    ASSERT_EQ(rig.table->roundsSettled(), static_cast<std::uint64_t>(round + 1)) << "round " << round;
    const Packet sheet = rig.host.received(1, 9).back();
    blind += sheet[180];
    for (int k = 0; k < 3; ++k) doubled += sheet[248 + k] > 0;
  }
  EXPECT_GT(blind, 0) << "bots grab blind now and then";
  EXPECT_GT(doubled, 0) << "bots make doubling calls";
}

}  // namespace
}  // namespace velmora::testing
