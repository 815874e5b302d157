/*
 * AnswerQuery parses one query line and dispatches on "op" to classify, beats, hints or moves.
 * Each handler reads and range-checks its fields through Field, Integer, Array and Cards before it
 * calls the card engine. A failed check throws BadQuery, and the catch blocks turn it into a
 * one-key {"error": ...} answer, so each input line yields exactly one output line. Answers are
 * built as ordered_json, so their keys come out in insertion order.
 */
#include "query.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "cards/rules.h"

namespace velmora::rules_tool {
namespace {

using nlohmann::json;
using Answer = nlohmann::ordered_json;  // keeps the documented key order
using namespace velmora::cards;

// A query the tool cannot take; its message becomes the "error" answer.
struct BadQuery : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const json& Field(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) throw BadQuery(std::string("missing field \"") + name + "\"");
  return *it;
}

// Accepts only JSON integers within [low, high]. An unsigned value above the int64 maximum is
// clamped to that maximum rather than converted, so 2^64 - 1 ends in the range error instead of
// wrapping to -1.
std::int64_t Integer(const json& value, const std::string& what, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) throw BadQuery(what + " must be an integer");
  const std::int64_t v = value.is_number_unsigned() && value.get<std::uint64_t>() >
                                                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                             ? std::numeric_limits<std::int64_t>::max()
                             : value.get<std::int64_t>();
  if (v < low || v > high) {
    throw BadQuery(what + " must be from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return v;
}

const json& Array(const json& value, const std::string& what, std::size_t maxSize) {
  if (!value.is_array()) throw BadQuery(what + " must be an array");
  if (value.size() > maxSize) throw BadQuery(what + " has more than " + std::to_string(maxSize) + " entries");
  return value;
}

// Each entry must fit a signed 32-bit integer and pass IsDealtCard, and the list is capped at
// kMaxPlayCards entries. An empty list is an error unless allowEmpty is set: the hand lists set it
// and classify's card list does not.
std::vector<CardValue> Cards(const json& value, const char* what, bool allowEmpty) {
  const json& list = Array(value, what, kMaxPlayCards);
  if (list.empty() && !allowEmpty) throw BadQuery(std::string(what) + " is empty");
  std::vector<CardValue> cards;
  int wild = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string name = std::string(what) + "[" + std::to_string(i) + "]";
    const auto v = static_cast<CardValue>(Integer(list[i], name, std::numeric_limits<std::int32_t>::min(),
                                                  std::numeric_limits<std::int32_t>::max()));
    if (!IsDealtCard(v)) throw BadQuery(name + " = " + std::to_string(v) + " is not a card");
    wild += IsWild(v) ? 1 : 0;
    cards.push_back(v);
  }
  // Wild cards are counted across the whole list, not per entry.
  if (wild > kMaxWildCards) throw BadQuery(std::string(what) + " has more than 4 wild cards");
  return cards;
}

ComboType Type(const json& value, const std::string& what) {
  // The accepted range is 0 to kComboTypeCount inclusive.
  return static_cast<ComboType>(Integer(value, what, 0, kComboTypeCount));
}

RankValue WildRank(const json& query) {
  const auto w = Integer(Field(query, "wild_rank"), "wild_rank", 0, kRankTwo);
  // 0 passes; any other value must lie from kRankThree up to kRankTwo.
  if (w != 0 && w < kRankThree) throw BadQuery("wild_rank must be 0 or from 3 to 15");
  return static_cast<RankValue>(w);
}

struct Play {
  ComboType type;
  std::vector<RankValue> ranks;
};

Play PlayOf(const json& query, const char* name) {
  const json& play = Field(query, name);
  if (!play.is_object()) throw BadQuery(std::string(name) + " must be an object");
  Play result{Type(Field(play, "type"), std::string(name) + ".type"), {}};
  const json& ranks = Array(Field(play, "ranks"), std::string(name) + ".ranks", kMaxPlayCards);
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    const std::string what = std::string(name) + ".ranks[" + std::to_string(i) + "]";
    // Each rank must lie from kRankThree to kBigJoker, and Array has already capped the list at
    // kMaxPlayCards entries.
    result.ranks.push_back(static_cast<RankValue>(Integer(ranks[i], what, kRankThree, kBigJoker)));
  }
  return result;
}

// Writes only the first wildShown wild ranks and the first ranksShown position ranks of the
// reading, so the unused slots of its arrays stay out of the answer.
Answer ReadingJson(const Reading& r, int wildShown, int ranksShown) {
  Answer wild = Answer::array();
  for (int i = 0; i < wildShown; ++i) wild.push_back(r.wildRanks[static_cast<std::size_t>(i)]);
  Answer ranks = Answer::array();
  for (int i = 0; i < ranksShown; ++i) ranks.push_back(r.positionRanks[static_cast<std::size_t>(i)]);
  return Answer{{"type", Code(r.type)}, {"wild", std::move(wild)}, {"ranks", std::move(ranks)}};
}

Answer Classify(const json& query) {
  const RankValue wildRank = WildRank(query);
  const auto wildCount = static_cast<int>(Integer(Field(query, "wild_count"), "wild_count", 0, kMaxWildCards));
  const ComboType wanted = Type(Field(query, "wanted"), "wanted");
  const std::vector<CardValue> cards = Cards(Field(query, "cards"), "cards", false);
  // The number of wild cards among the given cards decides how many wild ranks each reading shows,
  // and each reading shows one rank per card.
  int wild = 0;
  for (CardValue v : cards) wild += IsWild(v) ? 1 : 0;

  ReadingTable table;  // fresh: what the engine did not write reads 0
  const TypeMask mask = ClassifyPlay(wanted, cards, WildFacts{wildRank, wildCount}, table);
  Answer readings = Answer::array();
  for (int i = 0; i < table.count; ++i) {
    readings.push_back(ReadingJson(table.rows[static_cast<std::size_t>(i)], wild, static_cast<int>(cards.size())));
  }
  return Answer{{"mask", mask}, {"readings", std::move(readings)}};
}

Answer Beats(const json& query) {
  const Play mine = PlayOf(query, "mine");
  const Play last = PlayOf(query, "last");
  return Answer{{"beats", CanBeat(mine.ranks, mine.type, last.ranks, last.type)}};
}

LastPlay LastOf(const Play& play) {
  LastPlay last;
  last.type = play.type;
  last.count = static_cast<int>(play.ranks.size());
  // PlayOf has already capped the ranks at kMaxPlayCards.
  std::copy(play.ranks.begin(), play.ranks.end(), last.ranks.begin());
  return last;
}

Answer Hints(const json& query) {
  const RankValue wildRank = WildRank(query);
  const std::vector<CardValue> hand = Cards(Field(query, "hand"), "hand", true);
  const LastPlay last = LastOf(PlayOf(query, "last"));

  HintTable table;
  BuildHints(last, hand, wildRank, table);
  Answer hints = Answer::array();
  for (int i = 0; i < table.count; ++i) {
    const Reading& hint = table.rows[static_cast<std::size_t>(i)];
    hints.push_back(ReadingJson(hint, hint.wildCount, hint.cardCount));
  }
  return Answer{{"hints", std::move(hints)}};
}

Answer Moves(const json& query) {
  const RankValue wildRank = WildRank(query);
  const auto wildCount = static_cast<int>(Integer(Field(query, "wild_count"), "wild_count", 0, kMaxWildCards));
  const std::vector<CardValue> hand = Cards(Field(query, "hand"), "hand", true);
  const LastPlay last = LastOf(PlayOf(query, "last"));

  // The buffer is static: one array serves every moves query in the process.
  static std::array<Move, kMaxMoves> moves;
  const int found = GenerateMoves(hand, WildFacts{wildRank, wildCount}, last, moves);
  // A count above the buffer size is reported as an error, and the array is not read past its end.
  if (found > kMaxMoves) throw BadQuery("more than " + std::to_string(kMaxMoves) + " moves");
  Answer list = Answer::array();
  for (int i = 0; i < found; ++i) {
    const Move& move = moves[static_cast<std::size_t>(i)];
    const Reading reading = ReadingOf(move);
    std::array<CardValue, kMaxPlayCards> played{};
    // CardsOfMove writes the hand cards the move uses into played and returns how many it wrote.
    const int n = CardsOfMove(move, hand, played);
    Answer entry = ReadingJson(reading, move.wildCount, reading.cardCount);
    Answer cards = Answer::array();
    // The hand's cards as they were given, without the stood-for rank.
    for (int j = 0; j < n; ++j) cards.push_back(WithoutStoodFor(played[static_cast<std::size_t>(j)]));
    entry["cards"] = std::move(cards);
    list.push_back(std::move(entry));
  }
  return Answer{{"moves", std::move(list)}};
}

}  // namespace

std::string AnswerQuery(std::string_view line) {
  try {
    const json query = json::parse(line.begin(), line.end());
    if (!query.is_object()) throw BadQuery("a query must be a JSON object");
    const json& op = Field(query, "op");
    if (!op.is_string()) throw BadQuery("op must be a string");
    const std::string name = op.get<std::string>();
    if (name == "classify") return Classify(query).dump();
    if (name == "beats") return Beats(query).dump();
    if (name == "hints") return Hints(query).dump();
    if (name == "moves") return Moves(query).dump();
    throw BadQuery("unknown op \"" + name + "\"");
  } catch (const json::parse_error&) {
    return json{{"error", "not JSON"}}.dump();
  } catch (const BadQuery& e) {
    // The replace handler makes dump substitute any invalid UTF-8 in the message, so dump does not
    // throw out of this handler.
    return json{{"error", e.what()}}.dump(-1, ' ', false, json::error_handler_t::replace);
  } catch (const json::exception& e) {
    return json{{"error", std::string("bad query: ") + e.what()}}.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace velmora::rules_tool
