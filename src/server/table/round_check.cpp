/*
 * Replays a round record step by step, throwing a Problem at the first fault and turning it into
 * text at the one entry point. check validates the deal and the calls field by field. It then
 * rebuilds each hand and replays every play through judgeChoice, tracking the turn, the play to
 * beat and the seat that played out. A settled round must end with a played-out hand and
 * settlement totals that sum to zero; an abandoned round is accepted once its plays check out.
 */
#include "server/table/round_check.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "cards/rules.h"
#include "server/table/deal.h"
#include "server/table/packets.h"
#include "server/table/play_judge.h"

namespace velmora::server {
namespace {

using nlohmann::json;
using cards::CardValue;

struct Problem {
  std::string what;
};

// Every check below reports through this throw, so the first problem found ends the whole check;
// roundRecordProblem is the only place that catches it.
[[noreturn]] void fail(std::string what) { throw Problem{std::move(what)}; }

const json& field(const json& object, const std::string& where, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) fail(where + ": no \"" + name + "\"");
  return *it;
}

std::int64_t whole(const json& value, const std::string& what, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) fail(what + " is not a whole number");
  // Unsigned JSON numbers above INT64_MAX are refused before the conversion to std::int64_t; both
  // bounds below are inclusive.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    fail(what + " is out of range");
  const auto v = value.get<std::int64_t>();
  if (v < low || v > high) fail(what + " = " + std::to_string(v) + " is out of range");
  return v;
}

// A card as dealt: well formed, and the card of the deck its id names.
CardValue dealtCard(const json& value, const std::string& what) {
  const auto v = static_cast<CardValue>(whole(value, what, INT32_MIN, INT32_MAX));
  if (!cards::IsDealtCard(v)) fail(what + " = " + std::to_string(v) + " is not a card");
  const int id = cards::CardIdOf(v);
  // Ids above 53 are refused first, so deckCard is asked only for 0..53; the value must then be
  // that deck card once bit 0x10000 is cleared.
  if (id > 53 || (v & ~0x10000) != deckCard(id)) fail(what + " = " + std::to_string(v) + " is not card " + std::to_string(id) + " of the deck");
  return v;
}

std::vector<CardValue> cardList(const json& value, const std::string& what, std::size_t size) {
  if (!value.is_array()) fail(what + " is not a list");
  // SIZE_MAX means any length; every list is also capped at kMaxPlayCards before its cards are
  // read.
  if (size != SIZE_MAX && value.size() != size) fail(what + " has " + std::to_string(value.size()) + " cards, not " + std::to_string(size));
  if (value.size() > cards::kMaxPlayCards) fail(what + " has too many cards");
  std::vector<CardValue> list;
  for (std::size_t i = 0; i < value.size(); ++i) list.push_back(dealtCard(value[i], what + "[" + std::to_string(i) + "]"));
  return list;
}

void checkCalls(const json& calls, const std::string& protocol) {
  if (!calls.is_array()) fail("calls is not a list");
  static const std::set<std::string> kKinds[] = {{"call"}, {"bid"}, {"grab", "take", "dao", "la", "wo", "lei"}};
  // protocol was already checked to be call, bid or grab, so anything else here is grab.
  const int index = protocol == "call" ? 0 : protocol == "bid" ? 1 : 2;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string where = "calls[" + std::to_string(i) + "]";
    const json& c = calls[i];
    if (!c.is_object()) fail(where + " is not an object");
    whole(field(c, where, "seat"), where + ".seat", 0, 2);
    const json& kind = field(c, where, "kind");
    if (!kind.is_string() || !kKinds[index].count(kind.get<std::string>()))
      fail(where + ".kind is not a call of the " + protocol + " protocol");
    const auto value = whole(field(c, where, "value"), where + ".value", 0, 30);
    // A bid must be a multiple of ten within 0..30 (0, 10, 20 or 30); every other kind answers 0
    // or 1.
    if (kind == "bid" ? (value % 10 != 0) : value > 1) fail(where + ".value = " + std::to_string(value) + " is not an answer to " + kind.get<std::string>());
  }
}

std::string check(const json& r) {
  if (!r.is_object()) fail("the record is not an object");
  const json& protocol = field(r, "record", "protocol");
  if (!protocol.is_string() || (protocol != "call" && protocol != "bid" && protocol != "grab"))
    fail("protocol is not call, bid or grab");
  // Only a literal true marks the round abandoned; a missing member or any other value counts as
  // settled.
  const bool abandoned = r.contains("abandoned") && r["abandoned"] == true;
  const auto wildRank = whole(field(r, "record", "wild_rank"), "wild_rank", 0, cards::kRankTwo);
  if (wildRank != 0 && wildRank < cards::kRankThree) fail("wild_rank must be 0 or 3..15");
  const auto wildCards = cardList(field(r, "record", "wild_cards"), "wild_cards", SIZE_MAX);
  // A wild rank needs between one and kMaxWildCards wild cards, and a wild rank of 0 allows none.
  if (wildCards.size() > cards::kMaxWildCards || (wildRank == 0) != wildCards.empty())
    fail("wild_cards do not fit wild_rank");
  for (auto w : wildCards)
    if (!cards::IsWild(w) || cards::RankOf(w) != wildRank) fail("wild card " + std::to_string(w) + " is not a wild card of the wild rank");

  const json& seats = field(r, "record", "seats");
  if (!seats.is_array() || seats.size() != 3) fail("seats is not a list of three");
  std::array<std::vector<CardValue>, 3> hands;
  std::set<int> ids;
  // Each dealt card is recorded by id, so one card in two places fails, and a card's wild mark
  // must agree with whether its exact value is listed in wild_cards.
  auto deal = [&](CardValue c, const std::string& where) {
    if (!ids.insert(cards::CardIdOf(c)).second) fail(where + ": card " + std::to_string(c) + " is dealt twice");
    const bool listedWild = std::find(wildCards.begin(), wildCards.end(), c) != wildCards.end();
    if (cards::IsWild(c) != listedWild) fail(where + ": card " + std::to_string(c) + " disagrees with wild_cards");
  };
  for (int s = 0; s < 3; ++s) {
    const std::string where = "seats[" + std::to_string(s) + "]";
    const json& seat = seats[s];
    if (!seat.is_object()) fail(where + " is not an object");
    if (!field(seat, where, "account").is_string()) fail(where + ".account is not text");
    if (!field(seat, where, "nickname").is_string()) fail(where + ".nickname is not text");
    if (seat.contains("title") && !seat["title"].is_string()) fail(where + ".title is not text");
    if (!field(seat, where, "bot").is_boolean()) fail(where + ".bot is not true or false");
    hands[s] = cardList(field(seat, where, "hand"), where + ".hand", 17);
    for (auto c : hands[s]) deal(c, where + ".hand");
  }
  const auto bottom = cardList(field(r, "record", "bottom"), "bottom", 3);
  for (auto c : bottom) deal(c, "bottom");
  if (ids.size() != 54) fail("the deal does not hold 54 distinct cards");
  checkCalls(field(r, "record", "calls"), protocol.get<std::string>());

  const auto landlord = whole(field(r, "record", "landlord"), "landlord", -1, 2);
  const json& plays = field(r, "record", "plays");
  if (!plays.is_array()) fail("plays is not a list");
  if (landlord < 0) {
    if (!abandoned) fail("a settled round without a landlord");
    if (!plays.empty()) fail("plays without a landlord");
    return {};
  }
  // The landlord takes the three bottom cards before any play, so its plays are checked against 20
  // cards.
  for (auto c : bottom) hands[landlord].push_back(c);

  const cards::WildFacts wild{static_cast<cards::RankValue>(wildRank), static_cast<int>(wildCards.size())};
  cards::LastPlay last;
  // The landlord leads; lastOwner is the seat whose play must be beaten, and finisher the seat
  // that emptied its hand.
  int turn = static_cast<int>(landlord), lastOwner = static_cast<int>(landlord);
  int finisher = -1;
  for (std::size_t i = 0; i < plays.size(); ++i) {
    const std::string where = "plays[" + std::to_string(i) + "]";
    const json& p = plays[i];
    if (!p.is_object()) fail(where + " is not an object");
    // Nothing may follow the play that empties a hand.
    if (finisher >= 0) fail(where + " comes after seat " + std::to_string(finisher) + " played its last card");
    const auto seat = whole(field(p, where, "seat"), where + ".seat", 0, 2);
    if (seat != turn) fail(where + " is seat " + std::to_string(seat) + "'s, but it is seat " + std::to_string(turn) + "'s turn");
    const auto played = cardList(field(p, where, "cards"), where + ".cards", SIZE_MAX);
    const auto type = whole(field(p, where, "type"), where + ".type", 0, cards::kComboTypeCount);
    const json& wildAs = field(p, where, "wild_as");
    if (!wildAs.is_array()) fail(where + ".wild_as is not a list");
    if (played.empty()) {
      if (type != 0 || !wildAs.empty()) fail(where + ": a pass with a type or wild readings");
      // A pass is refused when there is nothing to beat, that is, on the lead of a new trick.
      if (last.type == cards::ComboType::None) fail(where + ": a pass on its own lead");
      turn = nextSeat(turn);
      // Two passes bring the turn back to the trick's owner, who then leads freely: seat 0 plays,
      // seats 2 and 1 pass (nextSeat runs 0, 2, 1), and seat 0 leads again with an empty last
      // play.
      if (turn == lastOwner) last = cards::LastPlay{};
      continue;
    }
    std::vector<CardValue> reading;
    std::size_t wildIndex = 0;
    // Each wild card takes the next wild_as entry in order as its stood-for rank; natural cards
    // pass through unchanged.
    for (auto c : played) {
      if (cards::IsWild(c)) {
        if (wildIndex >= wildAs.size()) fail(where + ": a wild card without its reading");
        const auto rank = whole(wildAs[wildIndex++], where + ".wild_as", cards::kRankThree, cards::kRankTwo);
        c = cards::WithStoodFor(c, static_cast<cards::RankValue>(rank));
      }
      reading.push_back(c);
    }
    if (wildIndex != wildAs.size()) fail(where + ": more wild readings than wild cards");
    if (type == 0) fail(where + ": cards played without a type");
    // judgeChoice checks against the seat's current hand, so a card already played is refused as
    // not held.
    Verdict v = judgeChoice(static_cast<cards::ComboType>(type), reading, hands[seat], wild, last);
    if (!v.accepted) fail(where + " by seat " + std::to_string(seat) + " refused: " + std::string(v.reason));
    auto& hand = hands[seat];
    for (auto c : played) hand.erase(std::find(hand.begin(), hand.end(), c));
    // The accepted reading becomes the play to beat, and its seat the trick's owner.
    last = cards::LastPlayOf(v.play.reading);
    lastOwner = static_cast<int>(seat);
    turn = nextSeat(turn);
    if (hand.empty()) finisher = static_cast<int>(seat);
  }
  // An abandoned round needs neither a played-out hand nor a settlement.
  if (abandoned) return {};
  if (finisher < 0) fail("the round is settled, but no hand was played out");
  const json& settlement = field(r, "record", "settlement");
  if (!settlement.is_array() || settlement.size() != 3) fail("settlement is not a list of three");
  std::int64_t totals = 0;
  for (int s = 0; s < 3; ++s) {
    const std::string where = "settlement[" + std::to_string(s) + "]";
    const json& line = settlement[s];
    if (!line.is_object()) fail(where + " is not an object");
    // Amounts are limited to a quarter of the int64 range, so the sum of three round totals cannot
    // overflow.
    whole(field(line, where, "coins_delta"), where + ".coins_delta", INT64_MIN / 4, INT64_MAX / 4);
    whole(field(line, where, "coins_after"), where + ".coins_after", 0, INT64_MAX / 4);
    totals += whole(field(line, where, "round_total"), where + ".round_total", INT64_MIN / 4, INT64_MAX / 4);
  }
  // Coins only move between seats, so the round totals must cancel, as 200, -100 and -100 do.
  if (totals != 0) fail("the round totals do not add up to zero");
  return {};
}

}  // namespace

std::string roundRecordProblem(const json& record) {
  try {
    return check(record);
  } catch (const Problem& p) {
    return p.what;
  }
}

}  // namespace velmora::server
