#include "server/table/round_record.h"

#include <algorithm>
#include <charconv>

namespace velmora::server {
namespace {

// Compact JSON written piece by piece into one string.
class JsonText {
 public:
  // `continues`: `out` holds an object left open with members in it.
  explicit JsonText(std::string& out, bool continues = false) : out_(out), first_(!continues) {}
  // `"key":` after a comma when something came before it in this object.
  JsonText& key(std::string_view k) {
    comma();
    out_ += '"';
    out_ += k;
    out_ += "\":";
    first_ = true;  // the value follows at once
    return *this;
  }
  JsonText& number(std::int64_t v) {
    comma();
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    out_.append(buffer, end);
    return *this;
  }
  JsonText& boolean(bool v) {
    comma();
    out_ += v ? "true" : "false";
    return *this;
  }
  JsonText& text(std::string_view v) {
    comma();
    quote(v);
    return *this;
  }
  JsonText& open(char bracket) {
    comma();
    out_ += bracket;
    first_ = true;
    return *this;
  }
  JsonText& close(char bracket) {
    out_ += bracket;
    first_ = false;
    return *this;
  }
  JsonText& cards(std::span<const cards::CardValue> values) {
    open('[');
    for (auto v : values) number(v);
    return close(']');
  }

 private:
  void comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  // Escapes as JSON wants; bytes that are not UTF-8 become U+FFFD, so that
  // whatever a name holds, the document still parses.
  void quote(std::string_view v) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (std::size_t i = 0; i < v.size();) {
      const auto c = static_cast<unsigned char>(v[i]);
      if (c < 0x80) {
        switch (c) {
          case '"': out_ += "\\\""; break;
          case '\\': out_ += "\\\\"; break;
          case '\b': out_ += "\\b"; break;
          case '\f': out_ += "\\f"; break;
          case '\n': out_ += "\\n"; break;
          case '\r': out_ += "\\r"; break;
          case '\t': out_ += "\\t"; break;
          default:
            if (c < 0x20) {
              out_ += "\\u00";
              out_ += kHex[c >> 4];
              out_ += kHex[c & 0xF];
            } else {
              out_ += static_cast<char>(c);
            }
        }
        ++i;
        continue;
      }
      const std::size_t n = utf8Length(v.substr(i));
      if (n == 0) {
        out_ += "\xEF\xBF\xBD";
        ++i;
      } else {
        out_.append(v.data() + i, n);
        i += n;
      }
    }
    out_ += '"';
  }
  // The length of the well-formed UTF-8 sequence at the start of `v` (which
  // starts with a byte >= 0x80), or 0.
  static std::size_t utf8Length(std::string_view v) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(v[k]); };
    const auto tail = [&](std::size_t k) { return k < v.size() && (b(k) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!tail(1) || !tail(2)) return 0;
      if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
      if (c == 0xED && b(1) > 0x9F) return 0;  // surrogates
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!tail(1) || !tail(2) || !tail(3)) return 0;
      if (c == 0xF0 && b(1) < 0x90) return 0;
      if (c == 0xF4 && b(1) > 0x8F) return 0;
      return 4;
    }
    return 0;
  }

  std::string& out_;
  bool first_;
};

}  // namespace

std::string_view protocolName(CallingKind kind) {
  switch (kind) {
    case CallingKind::ScoreBidding: return "bid";
    case CallingKind::BlindGrab: return "grab";
    case CallingKind::CallLandlord: break;
  }
  return "call";
}

void RoundRecorder::begin(int table, CallingKind protocol, const std::array<RecordedSeat, 3>& seats,
                          const Deal& deal, std::int64_t startedAt) {
  active_ = true;
  table_ = table;
  protocol_ = protocol;
  startedAt_ = startedAt;
  seats_ = seats;
  deal_.hands = deal.hands;
  deal_.bottom = deal.bottom;
  deal_.wildRank = deal.wildRank;
  deal_.wildRankValue = deal.wildRankValue;
  deal_.wildCards.assign(deal.wildCards.begin(), deal.wildCards.end());
  landlord_ = -1;
  baseScore_ = 0;
  calls_.clear();
  plays_.clear();
  cards_.clear();
}

void RoundRecorder::call(int seat, std::string_view kind, int value) {
  if (!active_) return;
  Call c{seat, {}, value};
  std::copy_n(kind.begin(), std::min(kind.size(), c.kind.size() - 1), c.kind.begin());
  calls_.push_back(c);
}

void RoundRecorder::landlord(int seat, std::int64_t baseScore) {
  if (!active_) return;
  landlord_ = seat;
  baseScore_ = baseScore;
}

void RoundRecorder::play(int seat, cards::ComboType type, std::span<const cards::CardValue> played) {
  if (!active_) return;
  plays_.push_back({seat, static_cast<int>(cards::Code(type)), static_cast<std::uint32_t>(cards_.size()),
                    static_cast<std::uint32_t>(played.size())});
  cards_.insert(cards_.end(), played.begin(), played.end());
}

void RoundRecorder::pass(int seat) {
  if (!active_) return;
  plays_.push_back({seat, 0, static_cast<std::uint32_t>(cards_.size()), 0});
}

RoundRow RoundRecorder::row(std::int64_t endedAt, std::int64_t multiplier, bool abandoned) const {
  RoundRow row;
  row.settledAt = endedAt;
  row.protocol = protocolName(protocol_);
  row.abandoned = abandoned;
  for (int seat = 0; seat < 3; ++seat) {
    RoundSeatRow& r = row.seats[seat];
    r.account = seats_[seat].account;
    r.nickname = seats_[seat].nickname;
    r.bot = seats_[seat].bot;
    if (landlord_ >= 0) r.role = seat == landlord_ ? "landlord" : "farmer";
  }
  std::string& out = row.record;
  out.reserve(1024 + 32 * (calls_.size() + plays_.size()) + 4 * cards_.size());
  JsonText doc(out);
  doc.open('{');
  doc.key("table").number(table_);
  doc.key("protocol").text(row.protocol);
  doc.key("started_at").number(startedAt_);
  doc.key("settled_at").number(endedAt);
  // The rank as velmora-rules takes it: 3..15, or 0 in a round without wild cards.
  doc.key("wild_rank").number(deal_.wildRank);
  doc.key("wild_cards").cards(deal_.wildCards);
  doc.key("seats").open('[');
  for (int seat = 0; seat < 3; ++seat) {
    doc.open('{');
    doc.key("account").text(seats_[seat].account);
    doc.key("nickname").text(seats_[seat].nickname);
    doc.key("bot").boolean(seats_[seat].bot);
    doc.key("hand").cards(deal_.hands[seat]);
    doc.close('}');
  }
  doc.close(']');
  doc.key("bottom").cards(deal_.bottom);
  doc.key("landlord").number(landlord_);
  doc.key("calls").open('[');
  for (const Call& c : calls_) {
    doc.open('{');
    doc.key("seat").number(c.seat);
    doc.key("kind").text(std::string_view(c.kind.data()));
    doc.key("value").number(c.value);
    doc.close('}');
  }
  doc.close(']');
  doc.key("plays").open('[');
  for (const Play& p : plays_) {
    doc.open('{');
    doc.key("seat").number(p.seat);
    doc.key("cards").open('[');
    for (std::uint32_t k = 0; k < p.count; ++k) doc.number(cards::WithoutStoodFor(cards_[p.from + k]));
    doc.close(']');
    doc.key("type").number(p.type);
    doc.key("wild_as").open('[');
    for (std::uint32_t k = 0; k < p.count; ++k)
      if (cards::IsWild(cards_[p.from + k])) doc.number(cards::StoodForOf(cards_[p.from + k]));
    doc.close(']');
    doc.close('}');
  }
  doc.close(']');
  doc.key("multiplier").number(multiplier);
  doc.key("base_score").number(baseScore_);
  return row;
}

RoundRow RoundRecorder::settled(std::int64_t settledAt, std::int64_t multiplier,
                                const std::array<RecordedSettlement, 3>& seats, const RoundFacts& facts) {
  active_ = false;
  RoundRow r = row(settledAt, multiplier, false);
  JsonText doc(r.record, true);
  doc.key("settlement").open('[');
  for (int seat = 0; seat < 3; ++seat) {
    const RecordedSettlement& s = seats[seat];
    doc.open('{');
    doc.key("seat").number(seat);
    doc.key("coins_delta").number(s.coinsDelta);
    doc.key("coins_after").number(s.coinsAfter);
    doc.key("round_total").number(s.roundTotal);
    doc.key("multiplier").number(s.multiplier);
    doc.key("doubling").number(s.doublingCode);
    doc.key("level").number(s.level);
    doc.close('}');
    r.seats[seat].coinsDelta = s.coinsDelta;
    r.seats[seat].won = s.roundTotal > 0;
  }
  doc.close(']');
  doc.key("spring").boolean(facts.spring);
  doc.key("anti_spring").boolean(facts.antiSpring);
  doc.key("blind_grab").boolean(facts.doubling.blindGrab);
  doc.key("soft_bombs").number(facts.softBombs);
  doc.key("hard_bombs").number(facts.hardBombs);
  doc.close('}');
  return r;
}

RoundRow RoundRecorder::abandoned(std::int64_t endedAt, std::string_view why) {
  active_ = false;
  RoundRow r = row(endedAt, 1, true);
  JsonText doc(r.record, true);
  doc.key("abandoned").boolean(true);
  doc.key("why").text(why);
  doc.close('}');
  return r;
}

}  // namespace velmora::server
