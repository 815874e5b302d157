/*
 * Turns a stored round record into a JSON document. A stored record is either JSON text, returned
 * unchanged, or a packed byte string. RecordReader decodes the packed form field by field
 * (varints, zigzag integers, length-prefixed text and one-byte card codes), and JsonText writes
 * each field as compact JSON in one fixed order. A short record, leftover bytes or an impossible
 * value makes the whole conversion fail, never yield a partial document.
 */
#include "server/table/round_packing.h"

#include <charconv>

#include "server/table/deal.h"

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
    // Twenty-four bytes hold any int64 in decimal (at most 20 characters with the sign), so
    // to_chars cannot run out of room.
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

 private:
  // key and open leave first_ set and every value and close clears it, so key("a").number(1) then
  // key("b") writes "a":1,"b": with one comma.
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
      // Non-ASCII bytes are copied a whole sequence at a time. A byte that starts no well-formed
      // sequence is replaced on its own and the scan resumes at the next byte, so 0xC3 followed by
      // 'A' becomes U+FFFD then 'A'.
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
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2; continuation
    // bytes and leads of 0xF5 and above give 0.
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


// Reads a packed record; every read checks the bytes left, and a record
// that runs out or holds an impossible value turns `bad` on.
class RecordReader {
 public:
  explicit RecordReader(std::string_view in) : in_(in) {}
  bool bad() const { return bad_; }
  bool done() const { return at_ == in_.size(); }
  std::uint8_t byte() {
    // Past the end the reader turns bad and yields 0, which ends count and every loop that tests
    // bad.
    if (at_ >= in_.size()) {
      bad_ = true;
      return 0;
    }
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  // Reads an unsigned varint, seven bits per byte, lowest first, while bit 0x80 is set: 0xAC 0x02
  // gives 0x2C + (2 << 7) = 300. Ten bytes that all carry the continuation bit mark the record
  // bad.
  std::uint64_t count() {
    std::uint64_t u = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      u |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return u;
    }
    bad_ = true;
    return 0;
  }
  // A count of items that take at least a byte each: never more than the
  // bytes left, so that a damaged count cannot run a loop for long.
  std::uint64_t items() {
    const std::uint64_t n = count();
    if (n > in_.size() - at_) bad_ = true;
    return bad_ ? 0 : n;
  }
  std::int64_t integer() {
    const std::uint64_t u = count();
    // Zigzag decoding: ~(u & 1) + 1 is 0 or all ones, so 0, 1, 2 and 3 read as 0, -1, 1 and -2.
    return static_cast<std::int64_t>((u >> 1) ^ (~(u & 1) + 1));
  }
  std::string_view text() {
    const std::uint64_t n = count();
    if (bad_ || n > in_.size() - at_) {
      bad_ = true;
      return {};
    }
    const std::string_view v = in_.substr(at_, n);
    at_ += n;
    return v;
  }
  cards::CardValue card() {
    const std::uint8_t code = byte();
    // Codes 0..53 name a deck card, 64..117 the same card with bit 0x10000 added, and 0xFF is
    // followed by the raw 32-bit value, low byte first.
    if (code < 54) return deckCard(code);
    if (code >= 64 && code < 64 + 54) return static_cast<cards::CardValue>(cards::Bits(deckCard(code - 64)) | 0x10000u);
    if (code != 0xFF) {
      bad_ = true;
      return 0;
    }
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(byte()) << (8 * k);
    return static_cast<cards::CardValue>(bits);
  }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
  bool bad_ = false;
};

void copyCards(RecordReader& in, JsonText& doc) {
  doc.open('[');
  // A list is a length prefix followed by that many cards; the loop stops as soon as the reader
  // turns bad.
  for (std::uint64_t k = in.items(); k > 0 && !in.bad(); --k) doc.number(in.card());
  doc.close(']');
}

}  // namespace

void RecordPacker::card(cards::CardValue v) {
  const std::uint8_t id = cards::CardIdOf(v);
  if (id < 54) {
    const cards::CardValue dealt = deckCard(id);
    // The shortest of the three forms that gives back the value exactly is chosen, and
    // RecordReader::card decodes each form to the same bits.
    if (v == dealt) return byte(id);
    if (cards::Bits(v) == (cards::Bits(dealt) | 0x10000u)) return byte(static_cast<std::uint8_t>(64 + id));
  }
  byte(0xFF);
  for (int k = 0; k < 4; ++k) byte(static_cast<std::uint8_t>(cards::Bits(v) >> (8 * k)));
}

std::optional<std::string> roundRecordDocument(std::string_view stored) {
  if (!stored.empty() && stored.front() == '{') return std::string(stored);
  RecordReader in(stored);
  const std::uint8_t format = in.byte();
  // Format 1 lacks the seat titles that format 2 and later carry; format 0, which an empty record
  // also gives, is refused.
  if (format < 1 || format > kPackedRecordFormat) return std::nullopt;
  std::string out;
  out.reserve(stored.size() * 10);
  JsonText doc(out);
  // Bit 0 of the flags byte chooses the tail: a reason for an abandoned round, or the settlement.
  const bool abandoned = in.byte() & 1;
  doc.open('{');
  doc.key("table").number(in.integer());
  const std::uint8_t protocol = in.byte();
  if (protocol > 2) return std::nullopt;
  doc.key("protocol").text(protocol == 0 ? "call" : protocol == 1 ? "bid" : "grab");
  doc.key("started_at").number(in.integer());
  doc.key("settled_at").number(in.integer());
  doc.key("wild_rank").number(in.integer());
  doc.key("wild_cards");
  copyCards(in, doc);
  doc.key("seats").open('[');
  for (int seat = 0; seat < 3; ++seat) {
    doc.open('{');
    doc.key("account").text(in.text());
    doc.key("nickname").text(in.text());
    if (format >= 2) doc.key("title").text(in.text());
    doc.key("bot").boolean(in.byte() != 0);
    doc.key("hand");
    copyCards(in, doc);
    doc.close('}');
  }
  doc.close(']');
  doc.key("bottom");
  copyCards(in, doc);
  doc.key("landlord").number(in.integer());
  doc.key("calls").open('[');
  for (std::uint64_t k = in.items(); k > 0 && !in.bad(); --k) {
    doc.open('{');
    doc.key("seat").number(in.integer());
    // A call kind is an index into kCallKinds, or 0xFF followed by the kind as text; any other
    // byte is refused.
    const std::uint8_t kind = in.byte();
    if (kind < kCallKinds.size())
      doc.key("kind").text(kCallKinds[kind]);
    else if (kind == 0xFF)
      doc.key("kind").text(in.text());
    else
      return std::nullopt;
    doc.key("value").number(in.integer());
    doc.close('}');
  }
  doc.close(']');
  doc.key("plays").open('[');
  // Holds the stood-for byte that follows each wild card of one play, for the wild_as list written
  // after the cards; a play with more than 64 wild cards is refused.
  std::array<std::uint8_t, 64> wildAs{};
  for (std::uint64_t k = in.items(); k > 0 && !in.bad(); --k) {
    doc.open('{');
    doc.key("seat").number(in.integer());
    // The type comes before the cards in the packed form but is written after them in the
    // document.
    const std::int64_t type = in.integer();
    doc.key("cards").open('[');
    std::size_t wild = 0;
    for (std::uint64_t n = in.items(); n > 0 && !in.bad(); --n) {
      const cards::CardValue c = in.card();
      doc.number(c);
      if (cards::IsWild(c)) {
        if (wild == wildAs.size()) return std::nullopt;
        wildAs[wild++] = in.byte();
      }
    }
    doc.close(']');
    doc.key("type").number(type);
    doc.key("wild_as").open('[');
    for (std::size_t w = 0; w < wild; ++w) doc.number(wildAs[w]);
    doc.close(']');
    doc.close('}');
  }
  doc.close(']');
  doc.key("multiplier").number(in.integer());
  doc.key("base_score").number(in.integer());
  if (abandoned) {
    doc.key("abandoned").boolean(true);
    doc.key("why").text(in.text());
  } else {
    doc.key("settlement").open('[');
    for (int seat = 0; seat < 3; ++seat) {
      doc.open('{');
      doc.key("seat").number(seat);
      doc.key("coins_delta").number(in.integer());
      doc.key("coins_after").number(in.integer());
      doc.key("round_total").number(in.integer());
      doc.key("multiplier").number(in.integer());
      doc.key("doubling").number(in.integer());
      doc.key("level").number(in.integer());
      doc.close('}');
    }
    doc.close(']');
    const std::uint8_t facts = in.byte();
    doc.key("spring").boolean(facts & 1);
    doc.key("anti_spring").boolean(facts & 2);
    doc.key("blind_grab").boolean(facts & 4);
    doc.key("soft_bombs").number(in.integer());
    doc.key("hard_bombs").number(in.integer());
  }
  doc.close('}');
  // Every read must have succeeded and every byte been used; output from a reader that went bad
  // part way is discarded here.
  if (in.bad() || !in.done()) return std::nullopt;
  return out;
}

}  // namespace velmora::server
