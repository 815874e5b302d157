#include "server/table/round_record.h"

#include <algorithm>

namespace velmora::server {
namespace {

RecordJson cardList(std::span<const cards::CardValue> values) {
  RecordJson list = RecordJson::array();
  for (auto v : values) list.push_back(v);
  return list;
}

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

RecordJson RoundRecorder::document(std::int64_t endedAt, std::int64_t multiplier) const {
  RecordJson doc = RecordJson::object();
  doc["table"] = table_;
  doc["protocol"] = protocolName(protocol_);
  doc["started_at"] = startedAt_;
  doc["settled_at"] = endedAt;
  // The rank as velmora-rules takes it: 3..15, or 0 in a round without wild cards.
  doc["wild_rank"] = deal_.wildRank;
  doc["wild_cards"] = cardList(deal_.wildCards);
  RecordJson seatList = RecordJson::array();
  for (int seat = 0; seat < 3; ++seat) {
    RecordJson s = RecordJson::object();
    s["account"] = seats_[seat].account;
    s["nickname"] = seats_[seat].nickname;
    s["bot"] = seats_[seat].bot;
    s["hand"] = cardList(deal_.hands[seat]);
    seatList.push_back(std::move(s));
  }
  doc["seats"] = std::move(seatList);
  doc["bottom"] = cardList(deal_.bottom);
  doc["landlord"] = landlord_;
  RecordJson calls = RecordJson::array();
  for (const Call& c : calls_) {
    RecordJson call = RecordJson::object();
    call["seat"] = c.seat;
    call["kind"] = std::string_view(c.kind.data());
    call["value"] = c.value;
    calls.push_back(std::move(call));
  }
  doc["calls"] = std::move(calls);
  RecordJson plays = RecordJson::array();
  for (const Play& p : plays_) {
    RecordJson cardsAsDealt = RecordJson::array();
    RecordJson wildAs = RecordJson::array();
    for (std::uint32_t k = 0; k < p.count; ++k) {
      const cards::CardValue card = cards_[p.from + k];
      cardsAsDealt.push_back(cards::WithoutStoodFor(card));
      if (cards::IsWild(card)) wildAs.push_back(cards::StoodForOf(card));
    }
    RecordJson play = RecordJson::object();
    play["seat"] = p.seat;
    play["cards"] = std::move(cardsAsDealt);
    play["type"] = p.type;
    play["wild_as"] = std::move(wildAs);
    plays.push_back(std::move(play));
  }
  doc["plays"] = std::move(plays);
  doc["multiplier"] = multiplier;
  doc["base_score"] = baseScore_;
  return doc;
}

RecordJson RoundRecorder::settled(std::int64_t settledAt, std::int64_t multiplier,
                                  const std::array<RecordedSettlement, 3>& seats, const RoundFacts& facts) {
  active_ = false;
  RecordJson doc = document(settledAt, multiplier);
  RecordJson sheet = RecordJson::array();
  for (int seat = 0; seat < 3; ++seat) {
    const RecordedSettlement& s = seats[seat];
    sheet.push_back(RecordJson{{"seat", seat},
                               {"coins_delta", s.coinsDelta},
                               {"coins_after", s.coinsAfter},
                               {"round_total", s.roundTotal},
                               {"multiplier", s.multiplier},
                               {"doubling", s.doublingCode},
                               {"level", s.level}});
  }
  doc["settlement"] = std::move(sheet);
  doc["spring"] = facts.spring;
  doc["anti_spring"] = facts.antiSpring;
  doc["blind_grab"] = facts.doubling.blindGrab;
  doc["soft_bombs"] = facts.softBombs;
  doc["hard_bombs"] = facts.hardBombs;
  return doc;
}

RecordJson RoundRecorder::abandoned(std::int64_t endedAt, std::string_view why) {
  active_ = false;
  RecordJson doc = document(endedAt, 1);
  doc["abandoned"] = true;
  doc["why"] = why;
  return doc;
}

}  // namespace velmora::server
