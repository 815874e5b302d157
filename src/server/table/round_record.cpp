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
  doc_ = RecordJson::object();
  doc_["table"] = table;
  doc_["protocol"] = protocolName(protocol);
  doc_["started_at"] = startedAt;
  doc_["settled_at"] = nullptr;
  // The rank as velmora-rules takes it: 3..15, or 0 in a round without wild cards.
  doc_["wild_rank"] = deal.wildRank;
  doc_["wild_cards"] = cardList(deal.wildCards);
  RecordJson seatList = RecordJson::array();
  for (int seat = 0; seat < 3; ++seat) {
    RecordJson s = RecordJson::object();
    s["account"] = seats[seat].account;
    s["nickname"] = seats[seat].nickname;
    s["bot"] = seats[seat].bot;
    s["hand"] = cardList(deal.hands[seat]);
    seatList.push_back(std::move(s));
  }
  doc_["seats"] = std::move(seatList);
  doc_["bottom"] = cardList(deal.bottom);
  doc_["landlord"] = -1;
  doc_["calls"] = RecordJson::array();
  doc_["plays"] = RecordJson::array();
  doc_["multiplier"] = 1;
  doc_["base_score"] = 0;
}

void RoundRecorder::call(int seat, std::string_view kind, int value) {
  if (!active_) return;
  doc_["calls"].push_back(RecordJson{{"seat", seat}, {"kind", kind}, {"value", value}});
}

void RoundRecorder::landlord(int seat, std::int64_t baseScore) {
  if (!active_) return;
  doc_["landlord"] = seat;
  doc_["base_score"] = baseScore;
}

void RoundRecorder::play(int seat, cards::ComboType type, std::span<const cards::CardValue> played) {
  if (!active_) return;
  RecordJson cardsAsDealt = RecordJson::array();
  RecordJson wildAs = RecordJson::array();
  for (auto card : played) {
    cardsAsDealt.push_back(cards::WithoutStoodFor(card));
    if (cards::IsWild(card)) wildAs.push_back(cards::StoodForOf(card));
  }
  doc_["plays"].push_back(RecordJson{
      {"seat", seat}, {"cards", std::move(cardsAsDealt)}, {"type", cards::Code(type)}, {"wild_as", std::move(wildAs)}});
}

void RoundRecorder::pass(int seat) {
  if (!active_) return;
  doc_["plays"].push_back(
      RecordJson{{"seat", seat}, {"cards", RecordJson::array()}, {"type", 0}, {"wild_as", RecordJson::array()}});
}

void RoundRecorder::note(std::string_view key, RecordJson value) {
  if (active_) doc_[std::string(key)] = std::move(value);
}

RecordJson RoundRecorder::settled(std::int64_t settledAt, std::int64_t multiplier,
                                  const std::array<RecordedSettlement, 3>& seats, const RoundFacts& facts) {
  active_ = false;
  doc_["settled_at"] = settledAt;
  doc_["multiplier"] = multiplier;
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
  doc_["settlement"] = std::move(sheet);
  doc_["spring"] = facts.spring;
  doc_["anti_spring"] = facts.antiSpring;
  doc_["blind_grab"] = facts.doubling.blindGrab;
  doc_["soft_bombs"] = facts.softBombs;
  doc_["hard_bombs"] = facts.hardBombs;
  return std::move(doc_);
}

RecordJson RoundRecorder::abandoned(std::int64_t endedAt, std::string_view why) {
  active_ = false;
  doc_["settled_at"] = endedAt;
  doc_["abandoned"] = true;
  doc_["why"] = why;
  return std::move(doc_);
}

}  // namespace velmora::server
