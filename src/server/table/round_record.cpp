/*
 * Collects one round while it is played and packs it, once the round ends, into the record layout
 * described in round_packing.h. begin() resets the recorder for a deal. call(), landlord(), play()
 * and pass() add to it only while it is active. settled() or abandoned() then turn it inactive and
 * return the row: row() writes the record up to base_score, and each of them appends its own tail.
 * Each play keeps an offset and a count into the shared cards_ buffer instead of its own list, and
 * begin() only clears the vectors, so their capacity carries over to the next round.
 */
#include "server/table/round_record.h"

#include <algorithm>

#include "server/table/round_packing.h"

namespace velmora::server {
// Any kind not named below falls through to "call".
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
  // -1 means no landlord yet, so row() leaves the seats' roles empty until landlord() is called.
  landlord_ = -1;
  baseScore_ = 0;
  calls_.clear();
  plays_.clear();
  cards_.clear();
}

void RoundRecorder::call(int seat, std::string_view kind, int value) {
  if (!active_) return;
  Call c{seat, {}, value};
  // c.kind starts zeroed and at most 7 characters are copied, so the array always ends in a zero
  // byte; row() relies on that to read it back as a string_view, and a longer kind is cut to its
  // first 7 characters.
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
  // A play's cards are found again by their offset (the buffer's size before the insert) and their
  // count.
  plays_.push_back({seat, static_cast<int>(cards::Code(type)), static_cast<std::uint32_t>(cards_.size()),
                    static_cast<std::uint32_t>(played.size())});
  cards_.insert(cards_.end(), played.begin(), played.end());
}

void RoundRecorder::pass(int seat) {
  if (!active_) return;
  // A pass is a play of type 0 with no cards, which keeps the pass's place in the order of plays.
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
  // The reservation is an estimate of the packed size; growing past it only costs a reallocation.
  out.reserve(256 + 4 * (calls_.size() + plays_.size()) + cards_.size());
  RecordPacker pack(out);
  pack.byte(kPackedRecordFormat);
  pack.byte(abandoned ? 1 : 0);
  pack.integer(table_);
  // These codes must match the protocol byte of the layout: 0 call, 1 bid, 2 grab.
  pack.byte(protocol_ == CallingKind::ScoreBidding ? 1 : protocol_ == CallingKind::BlindGrab ? 2 : 0);
  pack.integer(startedAt_);
  pack.integer(endedAt);
  // The rank as velmora-rules takes it: 3..15, or 0 in a round without wild cards.
  pack.integer(deal_.wildRank);
  pack.cards(deal_.wildCards);
  for (int seat = 0; seat < 3; ++seat) {
    pack.text(seats_[seat].account);
    pack.text(seats_[seat].nickname);
    pack.text(seats_[seat].title);
    pack.byte(seats_[seat].bot ? 1 : 0);
    pack.cards(deal_.hands[seat]);
  }
  pack.cards(deal_.bottom);
  pack.integer(landlord_);
  pack.count(calls_.size());
  for (const Call& c : calls_) {
    pack.integer(c.seat);
    const std::string_view kind(c.kind.data());
    // A kind found in kCallKinds is packed as its one-byte index, for example "dao" as 4; any
    // other kind is packed as 0xFF followed by its text.
    const auto known = std::find(kCallKinds.begin(), kCallKinds.end(), kind);
    if (known != kCallKinds.end()) {
      pack.byte(static_cast<std::uint8_t>(known - kCallKinds.begin()));
    } else {
      pack.byte(0xFF);
      pack.text(kind);
    }
    pack.integer(c.value);
  }
  pack.count(plays_.size());
  for (const Play& p : plays_) {
    pack.integer(p.seat);
    pack.integer(p.type);
    pack.count(p.count);
    // playedCard() rather than cards(): each wild card is followed by a byte holding the rank it
    // stood for, so the count written just before is the number of cards, not the number of bytes.
    for (std::uint32_t k = 0; k < p.count; ++k) pack.playedCard(cards_[p.from + k]);
  }
  pack.integer(multiplier);
  pack.integer(baseScore_);
  return row;
}

RoundRow RoundRecorder::settled(std::int64_t settledAt, std::int64_t multiplier,
                                const std::array<RecordedSettlement, 3>& seats, const RoundFacts& facts) {
  // active_ turns false before packing, so nothing can be recorded after the tail is written.
  active_ = false;
  RoundRow r = row(settledAt, multiplier, false);
  RecordPacker pack(r.record);
  for (int seat = 0; seat < 3; ++seat) {
    const RecordedSettlement& s = seats[seat];
    pack.integer(s.coinsDelta);
    pack.integer(s.coinsAfter);
    pack.integer(s.roundTotal);
    pack.integer(s.multiplier);
    pack.integer(s.doublingCode);
    pack.integer(s.level);
    r.seats[seat].coinsDelta = s.coinsDelta;
    // A seat counts as won when its round total, before the cap and the tax, is positive.
    r.seats[seat].won = s.roundTotal > 0;
  }
  pack.byte((facts.spring ? 1 : 0) | (facts.antiSpring ? 2 : 0) | (facts.doubling.blindGrab ? 4 : 0));
  pack.integer(facts.softBombs);
  pack.integer(facts.hardBombs);
  return r;
}

RoundRow RoundRecorder::abandoned(std::int64_t endedAt, std::string_view why) {
  active_ = false;
  // An abandoned round is packed with multiplier 1 and flag bit 0 set; its only tail is the reason
  // text.
  RoundRow r = row(endedAt, 1, true);
  RecordPacker(r.record).text(why);
  return r;
}

}  // namespace velmora::server
