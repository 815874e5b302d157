/*
 * Judges plays against the rules. judgePlay decodes a client's play packet into cards, giving each
 * wild card the stood-for rank from its wild record, and passes them to judgeChoice, which also
 * judges cards given directly, as the round check does. judgeChoice checks that every card is held
 * once and unaltered, finds a reading of the cards as the claimed combination and checks that it
 * beats the last play. playPacketFor writes the packet judgePlay reads, so the two must agree on
 * the byte layout.
 */
#include "server/table/play_judge.h"

#include <algorithm>

namespace velmora::server {
namespace {

using cards::CardValue;

Verdict refuse(std::string_view reason) { return Verdict{false, reason, {}}; }

}  // namespace

Verdict judgeChoice(cards::ComboType type, std::span<const CardValue> played, std::span<const CardValue> hand,
                    const cards::WildFacts& wild, const cards::LastPlay& last) {
  if (played.empty() || played.size() > cards::kMaxPlayCards) return refuse("bad card count");
  // Every card must be in the hand, once.
  std::array<bool, cards::kMaxPlayCards> used{};
  for (CardValue card : played) {
    auto it = std::find_if(hand.begin(), hand.end(), [&](CardValue h) {
      return cards::CardIdOf(h) == cards::CardIdOf(card);
    });
    if (it == hand.end()) return refuse("card not held");
    // Cards are matched by CardId, so a repeated id lands on the same hand position and trips
    // `used`.
    auto index = static_cast<std::size_t>(it - hand.begin());
    if (index >= used.size() || used[index]) return refuse("card played twice");
    used[index] = true;
    // Apart from the stood-for rank, the played card must be exactly the held one, and only wild
    // cards may carry a stood-for rank.
    if (cards::WithoutStoodFor(card) != *it) return refuse("card does not match the hand");
    if (!cards::IsWild(card) && cards::StoodForOf(card) != 0) return refuse("stood-for rank on a natural card");
  }
  Verdict v;
  cards::ReadingTable table;
  // MatchPlay fills `table` and returns the row that reads the cards as `type`, or a negative
  // number when none does; that row is checked against the last play and stored in the verdict.
  int row = cards::MatchPlay(type, played, wild, table);
  if (row < 0) return refuse("not a reading of these cards");
  if (!cards::MayPlayOver(table.rows[row], last)) return refuse("does not beat the table");
  v.accepted = true;
  v.play.type = type;
  v.play.count = static_cast<int>(played.size());
  std::copy(played.begin(), played.end(), v.play.cards.begin());
  v.play.reading = table.rows[row];
  return v;
}

Verdict judgePlay(const wire::Packet& p, std::span<const CardValue> hand, const cards::WildFacts& wild,
                  const cards::LastPlay& last) {
  const int wildCount = p[16];
  const int count = p[17];
  auto type = cards::ComboTypeFromCode(p[18]);
  // The counts are bounded before they are used, so positions 20+j and records 40+4i stay within
  // kMaxPlayCards and kMaxWildCards entries.
  if (count < 1 || count > cards::kMaxPlayCards) return refuse("bad card count");
  if (static_cast<std::size_t>(count) > hand.size()) return refuse("more cards than held");
  if (wildCount > cards::kMaxWildCards || wildCount > count) return refuse("bad wild count");
  if (!type || *type == cards::ComboType::None) return refuse("bad combination type");

  std::array<CardValue, cards::kMaxPlayCards> played{};
  std::array<bool, cards::kMaxWildCards> recordUsed{};
  int wildSeen = 0;
  for (int j = 0; j < count; ++j) {
    const std::uint8_t id = p[20 + j];
    auto it = std::find_if(hand.begin(), hand.end(), [&](CardValue h) { return cards::CardIdOf(h) == id; });
    if (it == hand.end()) return refuse("card not held");
    CardValue card = *it;
    if (cards::IsWild(card)) {
      // The wild record naming this card gives the rank it stands for.
      int record = -1;
      // A record serves one position only: two positions naming the same wild id need two records,
      // and judgeChoice then refuses the repeat.
      for (int i = 0; i < wildCount; ++i)
        if (!recordUsed[i] && p[43 + 4 * i] == id) {
          record = i;
          break;
        }
      if (record < 0) return refuse("wild card without its record");
      recordUsed[record] = true;
      // The record repeats the card as dealt (suit, printed rank, wild mark)
      // beside the rank it stands for; a record that describes another card
      // did not come from a client holding this one.
      const std::size_t at = 40 + 4 * static_cast<std::size_t>(record);
      if ((p[at] & 0x0F) != cards::SuitBitOf(card) || p[at + 1] != cards::RankOf(card) ||
          p[at + 2] != ((cards::Bits(card) >> 16) & 0xFF))
        return refuse("wild record does not match its card");
      const int stoodFor = p[40 + 4 * record] >> 4;
      if (stoodFor < cards::kRankThree || stoodFor > cards::kRankTwo) return refuse("bad stood-for rank");
      card = cards::WithStoodFor(card, static_cast<cards::RankValue>(stoodFor));
      ++wildSeen;
    }
    played[j] = card;
  }
  // Records that no wild card claimed are refused here, so byte 16 must equal the number of wild
  // cards played.
  if (wildSeen != wildCount) return refuse("wild count does not match the cards");
  return judgeChoice(*type, std::span(played.data(), count), hand, wild, last);
}

wire::Packet playPacketFor(const bots::PlayChoice& choice, int seatMask) {
  wire::Packet p = wire::Packet::withCommand(7, static_cast<std::uint8_t>(seatMask));
  if (choice.pass) {
    p.setSubCommand(1);
    return p;
  }
  p.setSubCommand(2);
  p[17] = static_cast<std::uint8_t>(choice.count);
  p[18] = static_cast<std::uint8_t>(cards::Code(choice.type));
  int wildRecords = 0;
  for (int j = 0; j < choice.count; ++j) {
    const CardValue c = choice.cards[j];
    p[20 + j] = cards::CardIdOf(c);
    if (!cards::IsWild(c)) continue;
    // Records follow the order of the wild cards, but judgePlay finds each one by the CardId in
    // its byte 3, not by position.
    const std::size_t at = 40 + 4 * static_cast<std::size_t>(wildRecords++);
    // The card's low byte fills byte 0, which judgePlay reads as stood-for rank over SuitBit; byte
    // 2 is written as 1, and judgePlay compares it with bits 16..23 of the held card.
    p[at] = static_cast<std::uint8_t>(c & 0xFF);
    p[at + 1] = cards::RankOf(c);
    p[at + 2] = 1;
    p[at + 3] = cards::CardIdOf(c);
  }
  p[16] = static_cast<std::uint8_t>(wildRecords);
  return p;
}

}  // namespace velmora::server
