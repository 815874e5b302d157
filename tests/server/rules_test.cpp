// The server's own rules: settlement amounts, the deal, levels, codes and
// the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "server/store/account.h"
#include "server/table/deal.h"
#include "server/lobby_api/login_codes.h"
#include "server/options.h"
#include "server/table/play_judge.h"
#include "server/table/settlement_rules.h"

namespace velmora::testing {
namespace {

using namespace velmora::server;

TEST(SettlementRules, TotalsAreZeroSumAndFinalAmountsCapAndTax) {
  struct Case {
    const char* name;
    RoundFacts facts;
    // Each case gives the round's facts and the two expected arrays, seat 0 (the landlord here)
    // first. roundTotal is the raw result; finalAmount is what moves after caps and tax. The
    // finals fit a winner's tax of 3% rounded down: 800 becomes 776, 80 becomes 78 and 40 becomes
    // 39, while 20 and 15 are kept whole.
    std::array<std::int64_t, 3> totals;
    std::array<std::int64_t, 3> finals;
  };
  // Builds facts with the landlord fixed at seat 0. In the cases, a soft and a hard bomb give each
  // farmer 100 × 8 in a wild round but 100 × 4 without wild cards, and spring doubles 10 to 20.
  auto facts = [](bool landlordWon, bool wild, int soft, int hard, bool spring, bool anti, std::int64_t base,
                  std::array<std::int64_t, 3> coins) {
    RoundFacts f;
    f.landlord = 0;
    f.landlordWon = landlordWon;
    f.roundHasWildCards = wild;
    f.softBombs = soft;
    f.hardBombs = hard;
    f.spring = spring;
    f.antiSpring = anti;
    f.baseScore = base;
    f.coins = coins;
    return f;
  };
  // Adds the doubling stage on top. calls holds one count per seat; seat 0 holds the landlord's
  // answers, and the case comments below read the counts as dao, wo, la and lei.
  auto doubled = [](RoundFacts f, bool blindGrab, std::array<std::uint8_t, 3> calls) {
    f.doubling.blindGrab = blindGrab;
    f.doubling.calls = calls;
    return f;
  };
  // Every seat holds far more than any stake, so only the cases that name poorer seats are capped.
  const std::array<std::int64_t, 3> rich{10000, 10000, 10000};
  // In the capped cases, a landlord holding 1000 loses 1000 instead of 1600, and each farmer gets
  // 500 less tax, 485. Farmers holding 0 and 5 pay only 0 and 5, plus the third farmer's 10, so
  // the landlord gains 15 of its 20.
  const Case cases[] = {
      {"landlord wins plainly", facts(true, true, 0, 0, false, false, 10, rich), {20, -10, -10}, {20, -10, -10}},
      {"farmers win with a soft and a hard bomb, wild round", facts(false, true, 1, 1, false, false, 100, rich),
       {-1600, 800, 800}, {-1600, 776, 776}},
      {"the same without wild cards", facts(false, false, 1, 1, false, false, 100, rich), {-800, 400, 400},
       {-800, 388, 388}},
      {"spring", facts(true, true, 0, 0, true, false, 10, rich), {40, -20, -20}, {39, -20, -20}},
      {"anti-spring with a rocket", facts(false, true, 0, 1, false, true, 10, rich), {-160, 80, 80}, {-160, 78, 78}},
      {"a poor landlord pays what it holds", facts(false, true, 1, 1, false, false, 100, {1000, 10000, 10000}),
       {-1600, 800, 800}, {-1000, 485, 485}},
      {"a poor farmer caps the landlord's gain", facts(true, true, 0, 0, false, false, 10, {0, 5, 10000}),
       {20, -10, -10}, {15, -5, -10}},
      // Landlord 0; farmer 1 called dao and wo, farmer 2 nothing; the
      // landlord answered la and lei: farmer 1 x16, farmer 2 x1.
      {"doubling calls count per farmer", doubled(facts(true, true, 0, 0, false, false, 10, rich), false, {2, 2, 0}),
       {170, -160, -10}, {165, -160, -10}},
      // Farmer 1 dao, farmer 2 dao and wo, the landlord la only: x4 and x8,
      // and the blind grab doubles both again.
      {"la answers every dao, the blind grab every farmer",
       doubled(facts(false, true, 0, 0, false, false, 10, rich), true, {1, 1, 2}), {-240, 80, 160},
       {-240, 78, 156}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettlementAmounts out = settleRound(c.facts);
    EXPECT_EQ(out.roundTotal, c.totals);
    EXPECT_EQ(out.finalAmount, c.finals);
    // Only the raw totals must sum to zero; caps and tax let the finals miss zero, as in 39 - 20 -
    // 20.
    EXPECT_EQ(out.roundTotal[0] + out.roundTotal[1] + out.roundTotal[2], 0);
  }
}

// For each wild count from 0 to 4, with a seed that differs per count, every card in the hands and
// the bottom must be a valid dealt card whose id appears once. Getting 54 distinct ids shows the
// whole deck went out.
TEST(Deal, OneDeckSeventeenEachThreeBottomAndTheWildMarks) {
  for (int wildCount = 0; wildCount <= 4; ++wildCount) {
    Random random(static_cast<std::uint64_t>(wildCount) + 7);
    Deal deal = dealRound(random, wildCount);
    std::set<int> ids;
    int wild = 0;
    // Checks one card. A wild card must carry the round's wild rank, and once its wild mark bit is
    // cleared, each card must equal deckCard of its own id.
    auto take = [&](CardValue c) {
      EXPECT_TRUE(cards::IsDealtCard(c));
      EXPECT_TRUE(ids.insert(cards::CardIdOf(c)).second);
      if (cards::IsWild(c)) {
        ++wild;
        EXPECT_EQ(cards::RankOf(c), deal.wildRank);
      }
      EXPECT_EQ(c & ~0x00010000, deckCard(cards::CardIdOf(c))) << "wild mark aside, card k is deck card k";
    };
    for (const auto& hand : deal.hands)
      for (CardValue c : hand) take(c);
    for (CardValue c : deal.bottom) take(c);
    EXPECT_EQ(ids.size(), 54u);
    // The wild mark must sit on exactly wildCount cards, and that count must match the deal's own
    // wildCards list.
    EXPECT_EQ(wild, wildCount);
    EXPECT_EQ(deal.wildCards.size(), static_cast<std::size_t>(wildCount));
    if (wildCount > 0) EXPECT_EQ(cards::RankOf(deal.wildRankValue), deal.wildRank);
  }
}

// A fixed seed must give the same deal on every run: wild rank 10 and these first six ids of hand
// 0. Any change to dealRound or to Random's sequence changes them.
TEST(Deal, ASeedPinsTheDeal) {
  Random random(2026);
  Deal deal = dealRound(random, 4);
  std::vector<int> firstIds;
  for (int k = 0; k < 6; ++k) firstIds.push_back(cards::CardIdOf(deal.hands[0][k]));
  EXPECT_EQ(deal.wildRank, 10);
  EXPECT_EQ(firstIds, (std::vector<int>{14, 45, 47, 49, 29, 8}));
}

TEST(PlayJudge, WildRecordsMustDescribeTheirCardAndAPlayableRank) {
  // A pair of 5s made of a natural 5 and the wild 7 of spades standing for 5.
  const CardValue five = cards::MakeCard(5, 0, false, 8);
  const CardValue wildSeven = cards::MakeCard(7, 3, true, 19);
  const std::array<CardValue, 3> hand{five, wildSeven, cards::MakeCard(9, 2, false, 26)};
  const cards::WildFacts wild{7, 4};
  // The play packet: byte 16 holds the wild count, 17 the card count, 18 the combination code, and
  // the played ids start at 20. From byte 40 comes the wild card's record: the stood-for rank in
  // the high nibble with the suit bit in the low one, then the printed rank, the wild mark and the
  // id, as the refused cases show.
  auto pairPacket = [&] {
    wire::Packet p = wire::Packet::withCommand(7);
    p.setSubCommand(2);
    p[16] = 1;
    p[17] = 2;
    p[18] = cards::Code(cards::ComboType::Pair);
    p[20] = 8;
    p[21] = 19;
    p[40] = 5 << 4 | cards::SuitBitOf(wildSeven);
    p[41] = 7;
    p[42] = 1;
    p[43] = 19;
    return p;
  };
  // The accepted play keeps both cards. The relayed wild card carries the stood-for rank 5 on top
  // of its value, and WithoutStoodFor strips that back to the dealt card.
  Verdict good = judgePlay(pairPacket(), hand, wild, cards::LastPlay{});
  ASSERT_TRUE(good.accepted) << good.reason;
  EXPECT_EQ(good.play.count, 2);
  EXPECT_EQ(cards::StoodForOf(good.play.cards[1]), 5) << "the relay carries the rank the wild card stands for";
  EXPECT_EQ(cards::WithoutStoodFor(good.play.cards[1]), wildSeven);

  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  // Each case changes one byte of the good packet. Any record that disagrees with its card, names
  // no rank, or a wrong wild count refuses the whole play.
  const Case refused[] = {
      {"record names another suit", 40, 5 << 4 | 1},
      {"record names another printed rank", 41, 9},
      {"record drops the wild mark", 42, 0},
      {"record names a card that was not played", 43, 26},
      {"stands for no rank", 40, 0 << 4 | 8},
      {"wild count disagrees with the cards", 16, 0},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    wire::Packet p = pairPacket();
    p[c.offset] = c.value;
    EXPECT_FALSE(judgePlay(p, hand, wild, cards::LastPlay{}).accepted);
  }
}

// Level 1 covers 0 to 49 points and level 2 starts at 50. A billion points stops at level 40.
TEST(Levels, ThresholdsGiveLevelsOneToForty) {
  const auto thresholds = defaultLevelThresholds();
  EXPECT_EQ(levelForPoints(0, thresholds), 1);
  EXPECT_EQ(levelForPoints(49, thresholds), 1);
  EXPECT_EQ(levelForPoints(50, thresholds), 2);
  EXPECT_EQ(levelForPoints(1'000'000'000, thresholds), 40);
  EXPECT_EQ(levelTitle(2), "第二级");
  EXPECT_EQ(levelTitle(40), "第四十级");
}

// The clock is the lambda over now, so moving now moves the codes' time without any waiting.
TEST(LoginCodes, CodesAreLongRandomAndSingleUse) {
  SteadyClock::time_point now{};
  LoginCodes codes(std::chrono::seconds(60), std::chrono::seconds(60), [&] { return now; });
  std::string a = codes.issue("ann");
  // Codes are 24 letters or digits, and they differ between accounts. A second issue for the same
  // account makes the first code fail.
  EXPECT_EQ(a.size(), 24u);
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
  EXPECT_NE(codes.issue("ben"), a);
  std::string second = codes.issue("ann");
  EXPECT_FALSE(codes.redeem("ann", a)) << "a newer code replaces the old one";
  // The code still holds after 59 seconds. A redeem by the wrong account fails without using it
  // up, since ann's redeem then succeeds, and redeeming it a second time fails.
  now += std::chrono::seconds(59);
  EXPECT_FALSE(codes.redeem("ben", second)) << "codes belong to their account";
  EXPECT_TRUE(codes.redeem("ann", second));
  EXPECT_FALSE(codes.redeem("ann", second));
}

// parseOptions returns ServerSettings, OptionError or ShowHelp. Port 0 in --listen is kept as
// given, and both the "--name value" and "--name=value" forms are read.
TEST(Options, CommandLineSetsTheTableAndRefusesNonsense) {
  auto parsed = parseOptions({"--listen", "127.0.0.1:0", "--lobby-api", "127.0.0.1:9001", "--data", "/tmp/x",
                              "--wild-cards", "2", "--bot-fill-ms", "0", "--bot-think-ms=5", "--seed", "7"});
  ASSERT_TRUE(std::holds_alternative<ServerSettings>(parsed));
  const auto& s = std::get<ServerSettings>(parsed);
  EXPECT_EQ(s.listenPort, 0);
  EXPECT_EQ(s.lobbyPort, 9001);
  EXPECT_EQ(s.table.wildCardCount, 2);
  EXPECT_EQ(s.table.botFillMs, 0);
  EXPECT_EQ(s.table.botThinkMs, 5);
  EXPECT_EQ(s.seed, 7u);
  // Each of these lines must be refused whole: five wild cards, a listen value without host and
  // port, an unknown option, --seed without a value, base scores of -1 and 32768, and an unknown
  // calling kind.
  for (auto bad : std::vector<std::vector<std::string>>{
           {"--wild-cards", "5"}, {"--listen", "nohost"}, {"--frobnicate"}, {"--seed"}, {"--base-score", "-1"},
           {"--base-score", "32768"}, {"--calling", "auction"}})
    EXPECT_TRUE(std::holds_alternative<OptionError>(parseOptions(bad))) << bad[0];
  struct Calling {
    const char* value;
    CallingKind kind;
    bool mixed;
  };
  // mixed is not a kind of its own: it parses as CallLandlord with mixedCalling set.
  for (const Calling& c : {Calling{"call", CallingKind::CallLandlord, false},
                           Calling{"bid", CallingKind::ScoreBidding, false},
                           Calling{"grab", CallingKind::BlindGrab, false}, Calling{"mixed", CallingKind::CallLandlord, true}}) {
    auto calling = parseOptions({"--calling", c.value});
    ASSERT_TRUE(std::holds_alternative<ServerSettings>(calling)) << c.value;
    EXPECT_EQ(std::get<ServerSettings>(calling).table.calling, c.kind) << c.value;
    EXPECT_EQ(std::get<ServerSettings>(calling).table.mixedCalling, c.mixed) << c.value;
  }
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseOptions({"--help"})));
  EXPECT_NE(helpText().find("--bot-fill-ms"), std::string::npos);
}

TEST(Options, ConfigFileLinesAreOptionsAndTheCommandLineWins) {
  // applyConfigText returns an empty result on success. Lines take the form name = value without
  // dashes. Blank lines and # comments, trailing ones too, are skipped, and a value keeps its
  // inner spaces and non-ASCII text.
  ServerSettings fromFile;
  EXPECT_FALSE(applyConfigText("# a comment\n\nwild-cards = 2   # trailing comment\ncaption = Velmora 第8桌\n"
                               "check-config = true\n",
                               "server.conf", fromFile));
  EXPECT_EQ(fromFile.table.wildCardCount, 2);
  EXPECT_EQ(fromFile.caption, "Velmora 第8桌");
  EXPECT_TRUE(fromFile.checkConfigOnly);

  struct Bad {
    const char* text;
    const char* message;
  };
  // Errors give the file name and the line, and spell the option as on the command line. Each
  // line's value is checked on its own even when an earlier line set the same name, and a file may
  // not name another config file.
  for (const Bad& bad : {Bad{"wild-cards = 2\nwild-cards = 9\n", "server.conf:2: bad value for --wild-cards: 9"},
                         Bad{"frobnicate = 1\n", "server.conf:1: unknown option --frobnicate"},
                         Bad{"listen\n", "server.conf:1: expected name = value"},
                         Bad{"--listen = 1.2.3.4:5\n", "server.conf:1: expected name = value"},
                         Bad{"config = other.conf\n", "server.conf:1: unknown option --config"}}) {
    ServerSettings settings;
    auto error = applyConfigText(bad.text, "server.conf", settings);
    ASSERT_TRUE(error) << bad.text;
    EXPECT_EQ(error->message, bad.message);
  }

  // The command line wins over the file even though --config comes after --wild-cards, while a
  // setting found only in the file, base-score here, still applies. Once the file is removed,
  // naming it is an error.
  const auto file = std::filesystem::temp_directory_path() / "velmora-options-test.conf";
  {
    std::ofstream out(file);
    out << "wild-cards = 2\nbase-score = 50\n";
  }
  auto parsed = parseOptions({"--wild-cards", "3", "--config", file.string()});
  ASSERT_TRUE(std::holds_alternative<ServerSettings>(parsed));
  EXPECT_EQ(std::get<ServerSettings>(parsed).table.wildCardCount, 3) << "the command line wins";
  EXPECT_EQ(std::get<ServerSettings>(parsed).table.baseScore, 50);
  std::filesystem::remove(file);
  EXPECT_TRUE(std::holds_alternative<OptionError>(parseOptions({"--config", file.string()})));

  // The shipped template is itself a configuration that changes nothing.
  ServerSettings fromTemplate;
  // The template lists options commented out with their defaults, as #bot-think-ms = 800 shows, so
  // applying it must succeed.
  EXPECT_FALSE(applyConfigText(configTemplate(), "template", fromTemplate));
  EXPECT_NE(configTemplate().find("#bot-think-ms = 800"), std::string::npos);
}

}  // namespace
}  // namespace velmora::testing
