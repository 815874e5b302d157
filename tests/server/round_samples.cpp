/*
 * Builds fixed sample rounds that pin down what an expanded record must look like, and a helper
 * that expands a stored record into JSON. orderedDeal lays the deck out in id order with chosen
 * ids marked wild, so every hand and the bottom are known without a shuffle. roundSamples drives a
 * fresh RoundRecorder per sample through begin, call, landlord and play or pass, then settled or
 * abandoned, and pairs the returned row with the exact text expected from it. keptDocument expands
 * a record through roundRecordDocument and parses the result.
 */
#include "round_samples.h"

#include <gtest/gtest.h>

#include "cards/card.h"
#include "server/table/round_packing.h"
#include "server/table/round_record.h"

namespace velmora::testing {
namespace {

using cards::CardValue;
using server::deckCard;

// The deck dealt in order: seat 0 ids 0..16, seat 1 17..33, seat 2 34..50,
// the bottom 51..53; the cards of `wild` (ids) carry the wild mark.
server::Deal orderedDeal(int wildRank, std::vector<int> wild) {
  server::Deal deal;
  // Each card starts as the deck card of its id. An id listed in `wild` is rebuilt from the same
  // rank and suit, with true and the id as the remaining MakeCard arguments. Hands, bottom and
  // wildCards all go through this lambda, so a wild card has the same value in each place.
  auto card = [&](int id) {
    CardValue c = deckCard(id);
    for (int w : wild)
      if (w == id) c = cards::MakeCard(cards::RankOf(c), cards::SuitIndexOf(c), true, static_cast<std::uint8_t>(id));
    return c;
  };
  for (int seat = 0; seat < 3; ++seat)
    for (int k = 0; k < 17; ++k) deal.hands[seat][k] = card(seat * 17 + k);
  for (int k = 0; k < 3; ++k) deal.bottom[k] = card(51 + k);
  deal.wildRank = wildRank;
  for (int w : wild) deal.wildCards.push_back(card(w));
  // Left unassigned when no card is wild. Otherwise it takes the low 16 bits of the first entry,
  // which follows the order of `wild`, not the order of the deal.
  if (!deal.wildCards.empty()) deal.wildRankValue = deal.wildCards.front() & 0x0000FFFF;
  return deal;
}

}  // namespace

nlohmann::json keptDocument(const std::string& stored) {
  const auto document = server::roundRecordDocument(stored);
  // This is EXPECT rather than ASSERT because the helper returns a value. A failed expansion is
  // reported, the caller goes on with an empty object, and parse only ever sees an expanded
  // document.
  EXPECT_TRUE(document) << "a record that does not expand";
  return document ? nlohmann::json::parse(*document) : nlohmann::json::object();
}

// Samples come in the order the header lists them. The last is the abandoned bidding round with
// nicknames Ann, Ben and Cat, which the format-1 test picks with back().
std::vector<RoundSample> roundSamples() {
  std::vector<RoundSample> samples;
  {
    // Wild rank 5 (ids 8..11), all four wild.
    server::RoundRecorder r;
    // Seat 1's account and nickname hold bytes that are not UTF-8 and control characters, and the
    // expected text keeps them as the writer emitted them. Seats 0 and 2 pass a title; seat 1
    // leaves it out and expects an empty one.
    r.begin(12, server::CallingKind::CallLandlord,
            {server::RecordedSeat{"ann", "小明 \"quoted\" back\\slash", false, "新手"},
             server::RecordedSeat{"bad\xff" "bytes", "tab\there\x01\xe4\xb8", false},
             server::RecordedSeat{"bot-7", "电脑七", true, "电脑"}},
            orderedDeal(5, {8, 9, 10, 11}), 1765000000);
    // Calls are written as given and in order, with no check of kind against protocol, so this
    // call round records dao and la too.
    r.call(0, "call", 0);
    r.call(1, "call", 1);
    r.call(2, "dao", 1);
    r.call(1, "la", 0);
    r.landlord(1, 15);
    // Ids 8 and 9 are wild and dealt to seat 0, which holds ids 0..16. Played as a pair standing
    // for 12, they keep their dealt values under cards, with 12, 12 under wild_as.
    const CardValue w8 = cards::WithStoodFor(cards::MakeCard(5, 0, true, 8), 12);
    const CardValue w9 = cards::WithStoodFor(cards::MakeCard(5, 1, true, 9), 12);
    const CardValue single[] = {deckCard(17)};
    const CardValue pairWild[] = {w8, w9};
    const CardValue bomb[] = {deckCard(40), deckCard(41), deckCard(42), deckCard(43)};
    const CardValue rocket[] = {deckCard(52), deckCard(53)};
    r.play(1, cards::ComboType::Single, single);
    // A span of length 1 over the bomb records only its first card, id 40. Passes after it come
    // out with empty cards and type 0.
    r.play(2, cards::ComboType::Single, std::span<const CardValue>(bomb, 1));
    r.pass(0);
    r.pass(1);
    r.play(2, cards::ComboType::HardBomb, bomb);
    r.play(0, cards::ComboType::Pair, pairWild);
    r.pass(1);
    r.play(2, cards::ComboType::Rocket, rocket);
    server::RoundFacts facts;
    facts.landlord = 1;
    facts.spring = true;
    facts.doubling.blindGrab = false;
    facts.softBombs = 1;
    facts.hardBombs = 2;
    // Constructor values map to round_total, coins_delta, coins_after, multiplier, doubling and
    // level, so seat 0 has round_total -120 and coins_delta -118. Seat 1's coins_after of
    // 1'000'000'000'236 needs more than 32 bits and must come out whole.
    const std::array<server::RecordedSettlement, 3> settlement{
        server::RecordedSettlement{-120, -118, 382, 4, 1, 3},
        server::RecordedSettlement{240, 236, 1'000'000'000'236, 8, 0, 40},
        server::RecordedSettlement{-120, -120, 0, 4, 2, 1}};
    // settled supplies settled_at 1765000123 and the round multiplier 8.
    samples.push_back({"a settled call round with wild cards and odd names",
                       r.settled(1765000123, 8, settlement, facts),
                       R"json({"table":12,"protocol":"call","started_at":1765000000,"settled_at":1765000123,"wild_rank":5,"wild_cards":[134284545,151061762,167838980,184616200],"seats":[{"account":"ann","nickname":"小明 \"quoted\" back\\slash","title":"新手","bot":false,"hand":[769,16777986,33555204,50332424,67109889,83887106,100664324,117441544,134284545,151061762,167838980,184616200,201328129,218105346,234882564,251659784,268437249]},{"account":"bad�bytes","nickname":"tab\there\u0001��","title":"","bot":false,"hand":[285214466,301991684,318768904,335546369,352323586,369100804,385878024,402655489,419432706,436209924,452987144,469764609,486541826,503319044,520096264,536873729,553650946]},{"account":"bot-7","nickname":"电脑七","title":"电脑","bot":true,"hand":[570428164,587205384,603982849,620760066,637537284,654314504,671091969,687869186,704646404,721423624,738201089,754978306,771755524,788532744,805310209,822087426,838864644]}],"bottom":[855641864,872419329,889196801],"landlord":1,"calls":[{"seat":0,"kind":"call","value":0},{"seat":1,"kind":"call","value":1},{"seat":2,"kind":"dao","value":1},{"seat":1,"kind":"la","value":0}],"plays":[{"seat":1,"cards":[285214466],"type":1,"wild_as":[]},{"seat":2,"cards":[671091969],"type":1,"wild_as":[]},{"seat":0,"cards":[],"type":0,"wild_as":[]},{"seat":1,"cards":[],"type":0,"wild_as":[]},{"seat":2,"cards":[671091969,687869186,704646404,721423624],"type":11,"wild_as":[]},{"seat":0,"cards":[134284545,151061762],"type":2,"wild_as":[12,12]},{"seat":1,"cards":[],"type":0,"wild_as":[]},{"seat":2,"cards":[872419329,889196801],"type":12,"wild_as":[]}],"multiplier":8,"base_score":15,"settlement":[{"seat":0,"coins_delta":-118,"coins_after":382,"round_total":-120,"multiplier":4,"doubling":1,"level":3},{"seat":1,"coins_delta":236,"coins_after":1000000000236,"round_total":240,"multiplier":8,"doubling":0,"level":40},{"seat":2,"coins_delta":-120,"coins_after":0,"round_total":-120,"multiplier":4,"doubling":2,"level":1}],"spring":true,"anti_spring":false,"blind_grab":false,"soft_bombs":1,"hard_bombs":2})json"});
  }
  {
    server::RoundRecorder r;
    r.begin(0, server::CallingKind::BlindGrab,
            {server::RecordedSeat{"p1", "", false, "a \"title\""}, server::RecordedSeat{"p2", "b", false},
             server::RecordedSeat{"p3", "c", false}},
            orderedDeal(0, {}), 0);
    r.call(2, "grab", 1);
    r.call(0, "wo", 1);
    r.call(1, "lei", 0);
    r.call(2, "take", 0);
    r.landlord(2, 1);
    // 12345 and -7 are not cards of the deck and enter the play unchecked. The expected cards list
    // holds what the writer produced for them, and deckCard(34) is seat 2's first card.
    const CardValue odd[] = {12345, -7, deckCard(34)};
    r.play(2, cards::ComboType::TripleWithSingle, odd);
    server::RoundFacts facts;
    facts.antiSpring = true;
    facts.doubling.blindGrab = true;
    const std::array<server::RecordedSettlement, 3> settlement{server::RecordedSettlement{0, 0, 0, 1, 0, 1},
                                                               server::RecordedSettlement{0, 0, 0, 1, 0, 1},
                                                               server::RecordedSettlement{0, 0, 0, 1, 0, 1}};
    samples.push_back({"a grab round without wild cards and a card of no deck", r.settled(5, 1, settlement, facts),
                       R"json({"table":0,"protocol":"grab","started_at":0,"settled_at":5,"wild_rank":0,"wild_cards":[],"seats":[{"account":"p1","nickname":"","title":"a \"title\"","bot":false,"hand":[769,16777986,33555204,50332424,67109889,83887106,100664324,117441544,134219009,150996226,167773444,184550664,201328129,218105346,234882564,251659784,268437249]},{"account":"p2","nickname":"b","title":"","bot":false,"hand":[285214466,301991684,318768904,335546369,352323586,369100804,385878024,402655489,419432706,436209924,452987144,469764609,486541826,503319044,520096264,536873729,553650946]},{"account":"p3","nickname":"c","title":"","bot":false,"hand":[570428164,587205384,603982849,620760066,637537284,654314504,671091969,687869186,704646404,721423624,738201089,754978306,771755524,788532744,805310209,822087426,838864644]}],"bottom":[855641864,872419329,889196801],"landlord":2,"calls":[{"seat":2,"kind":"grab","value":1},{"seat":0,"kind":"wo","value":1},{"seat":1,"kind":"lei","value":0},{"seat":2,"kind":"take","value":0}],"plays":[{"seat":2,"cards":[12297,-247,570428164],"type":6,"wild_as":[]}],"multiplier":1,"base_score":1,"settlement":[{"seat":0,"coins_delta":0,"coins_after":0,"round_total":0,"multiplier":1,"doubling":0,"level":1},{"seat":1,"coins_delta":0,"coins_after":0,"round_total":0,"multiplier":1,"doubling":0,"level":1},{"seat":2,"coins_delta":0,"coins_after":0,"round_total":0,"multiplier":1,"doubling":0,"level":1}],"spring":false,"anti_spring":true,"blind_grab":true,"soft_bombs":0,"hard_bombs":0})json"});
  }
  {
    server::RoundRecorder r;
    // Id 48 is the only wild card and lies in seat 2's range 34..50, so the same value appears in
    // that hand and in wild_cards.
    r.begin(3, server::CallingKind::ScoreBidding,
            {server::RecordedSeat{"ann", "Ann", false}, server::RecordedSeat{"ben", "Ben", false},
             server::RecordedSeat{"cat", "Cat", false}},
            orderedDeal(15, {48}), 1765000000);
    r.call(0, "bid", 10);
    r.call(1, "bid", 0);
    // abandoned takes settled_at from its time and writes landlord -1, base_score 0, empty plays,
    // abandoned true and the reason with its quotes escaped. It writes no settlement or facts
    // fields.
    samples.push_back(
        {"a bidding round abandoned while calling", r.abandoned(1765000009, "ben left: \"bye\""), R"json({"table":3,"protocol":"bid","started_at":1765000000,"settled_at":1765000009,"wild_rank":15,"wild_cards":[805375745],"seats":[{"account":"ann","nickname":"Ann","title":"","bot":false,"hand":[769,16777986,33555204,50332424,67109889,83887106,100664324,117441544,134219009,150996226,167773444,184550664,201328129,218105346,234882564,251659784,268437249]},{"account":"ben","nickname":"Ben","title":"","bot":false,"hand":[285214466,301991684,318768904,335546369,352323586,369100804,385878024,402655489,419432706,436209924,452987144,469764609,486541826,503319044,520096264,536873729,553650946]},{"account":"cat","nickname":"Cat","title":"","bot":false,"hand":[570428164,587205384,603982849,620760066,637537284,654314504,671091969,687869186,704646404,721423624,738201089,754978306,771755524,788532744,805375745,822087426,838864644]}],"bottom":[855641864,872419329,889196801],"landlord":-1,"calls":[{"seat":0,"kind":"bid","value":10},{"seat":1,"kind":"bid","value":0}],"plays":[],"multiplier":1,"base_score":0,"abandoned":true,"why":"ben left: \"bye\""})json"});
  }
  return samples;
}

}  // namespace velmora::testing
