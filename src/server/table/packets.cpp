/*
 * Builds the table's server-to-client packets as fixed-offset byte layouts. make() sets the
 * command and the addressed seat's mask, then each builder fills its fields: cards as 4-byte
 * little-endian words, a few fields big-endian. Many values are clamped or capped to fit their
 * field, and settlement amounts are split into a sign byte and a magnitude. Each packet layout
 * lives in one function.
 */
#include "server/table/packets.h"

#include <algorithm>

#include "server/settings.h"
#include "wire/byte_order.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::server {
namespace {

using wire::Command;
using wire::Field;
using wire::toByte;

Packet make(Command command, int seat = -1) {
  // A seat of -1 passes 0 instead of a seat mask.
  return Packet::withCommand(toByte(command), seat >= 0 ? seatMask(seat) : 0);
}

std::uint64_t magnitude(std::int64_t v) {
  // Negating v + 1 first keeps INT64_MIN in range: -5 gives 4 + 1 = 5, and INT64_MIN gives 2^63.
  return v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
}

void writeCards(Packet& p, std::size_t offset, std::span<const CardValue> cards, std::size_t limit) {
  // Writes at most limit cards, so a longer span is cut short and a shorter one leaves the later
  // slots as they were.
  for (std::size_t k = 0; k < cards.size() && k < limit; ++k)
    wire::writeLE<std::uint32_t>(p, offset + 4 * k, static_cast<std::uint32_t>(cards[k]));
}

}  // namespace

Packet loginResult(const LoginResultFields& f) {
  // Fields read by the client:
  //   9 MissedTurnLimit, 11 DefaultClockSeconds, 15 result,
  //   16..115 first advertisement address, 166..215 second one.
  Packet p = make(Command::Login);
  p[9] = f.missedTurnLimit;
  p[11] = f.clockSeconds;
  p.setSubCommand(f.result);
  wire::writeRawText(p, Field{16, 100}, f.advert1);
  wire::writeRawText(p, Field{166, 50}, f.advert2);
  return p;
}

Packet reconnectResult(std::uint8_t result) {
  Packet p = make(Command::Reconnected);
  p.setSubCommand(result);
  return p;
}

Packet seatInfo(const Account& a, int describedSeat, bool ready, int receiverSeat) {
  // 6 receiver's own SeatMask; 16..47 nickname; 48..63 avatar code; 64 sex;
  // 72..79 location; 80 points, 88 credit, 96 coins (u64); 112..127 level
  // title; 152 logins, 156 disconnections, 160 wins, 164 losses (u32);
  // 168..183 account name; 184..207 bracket title; 208 ready; 210..217 and
  // 218..225 voice set; 226..233 the described seat as a u64.
  Packet p = make(Command::SeatInfo, receiverSeat);
  wire::writeText(p, Field{16, 32}, a.nickname);
  wire::writeRawText(p, Field{48, 16}, a.avatar);
  // Any non-zero sex value is sent as 1.
  p[64] = a.sex == 0 ? 0 : 1;
  wire::writeText(p, Field{72, 8}, a.location);
  // Negative balances and counts go out as 0, because these fields are unsigned.
  wire::writeLE<std::uint64_t>(p, 80, static_cast<std::uint64_t>(std::max<std::int64_t>(0, a.points)));
  wire::writeLE<std::uint64_t>(p, 88, static_cast<std::uint64_t>(std::max<std::int64_t>(0, a.credit)));
  wire::writeLE<std::uint64_t>(p, 96, static_cast<std::uint64_t>(std::max<std::int64_t>(0, a.coins)));
  wire::writeText(p, Field{112, 16}, levelTitle(a.level));
  wire::writeLE<std::uint32_t>(p, 152, static_cast<std::uint32_t>(std::max(0, a.logins)));
  wire::writeLE<std::uint32_t>(p, 156, static_cast<std::uint32_t>(std::max(0, a.disconnections)));
  wire::writeLE<std::uint32_t>(p, 160, static_cast<std::uint32_t>(std::max(0, a.wins)));
  wire::writeLE<std::uint32_t>(p, 164, static_cast<std::uint32_t>(std::max(0, a.losses)));
  wire::writeRawText(p, Field{168, 16}, a.name);
  wire::writeText(p, Field{184, 24}, a.title);
  p[208] = ready ? 1 : 0;
  wire::writeRawText(p, Field{210, 8}, a.voice1);
  wire::writeRawText(p, Field{218, 8}, a.voice2);
  // The described seat goes last as a 64-bit mask, apart from the receiver's mask in byte 6.
  wire::writeLE<std::uint64_t>(p, 226, seatMask(describedSeat));
  return p;
}

Packet readyMark(const std::string& account) {
  Packet p = make(Command::Ready);
  p.setSubCommand(1);
  wire::writeRawText(p, Field{16, 16}, account);
  return p;
}

Packet playerLeft(const std::string& account) {
  Packet p = make(Command::PlayerLeft);
  wire::writeRawText(p, Field{16, 16}, account);
  return p;
}

Packet departure(int seat, std::uint8_t subCommand) {
  Packet p = make(Command::Departure, seat);
  p.setSubCommand(subCommand);
  return p;
}

Packet deal(int receiverSeat, std::span<const CardValue> hand, CardValue wildRankValue,
            std::span<const CardValue> wildCards) {
  // 8..11 WildRankValue big-endian; 12..15 spare (0); 16..83 the 17 cards;
  // 96 WildCardCount; 100.. the wild cards.
  Packet p = make(Command::Deal, receiverSeat);
  // Unlike the cards, this value is written big-endian.
  wire::writeBE<std::uint32_t>(p, 8, static_cast<std::uint32_t>(wildRankValue));
  writeCards(p, 16, hand, 17);
  // Capped at 4 to match the four wild-card slots written below.
  p[96] = static_cast<std::uint8_t>(std::min<std::size_t>(wildCards.size(), 4));
  writeCards(p, 100, wildCards, 4);
  return p;
}

Packet callQuestion(int askedSeat, int gaveUpSeat) {
  // 6 asked seat; 9 seat whose answer is announced; 11 what is announced;
  // 15 the question.
  Packet p = make(Command::CallLandlord, askedSeat);
  // The first question has nobody to announce, so bytes 9 and 11 are left alone.
  if (gaveUpSeat >= 0) {
    p[9] = seatMask(gaveUpSeat);
    p[11] = kAnnounceGaveUp;
  }
  p.setSubCommand(kCallQuestion);
  return p;
}

Packet callAbandoned(int lastGaveUpSeat) {
  Packet p = make(Command::CallLandlord, lastGaveUpSeat);
  // Unlike callQuestion, the abandon packet always carries the last seat's give-up.
  p[9] = seatMask(lastGaveUpSeat);
  p[11] = kAnnounceGaveUp;
  p.setSubCommand(kCallAbandoned);
  return p;
}

namespace {

// The landlord packet of call-landlord and of the blind grab: 9 landlord;
// 11 how the role was taken; 15 = 0, nobody asked; 16..27 bottom cards;
// 30..31 base score big-endian (byte 30 below 128).
Packet landlordAnnounced(Command command, std::uint8_t how, int landlordSeat, std::span<const CardValue, 3> bottom,
                         std::uint16_t baseScore) {
  Packet p = make(command, landlordSeat);
  p[9] = seatMask(landlordSeat);
  p[11] = how;
  writeCards(p, 16, bottom, 3);
  // Capped again here, so whatever base score a caller passes still fits the field.
  wire::writeBE<std::uint16_t>(p, 30, static_cast<std::uint16_t>(std::min<std::int64_t>(baseScore, kMaxBaseScore)));
  return p;
}

}  // namespace

Packet landlordByCall(int landlordSeat, std::span<const CardValue, 3> bottom, std::uint16_t baseScore) {
  return landlordAnnounced(Command::CallLandlord, kAnnounceLandlord, landlordSeat, bottom, baseScore);
}

Packet bidOpens(int firstBidder) {
  Packet p = make(Command::ScoreBidding, firstBidder);
  p.setSubCommand(kBidOpens);
  return p;
}

Packet bidAnnounced(int bidderSeat, int bid) {
  Packet p = make(Command::ScoreBidding, bidderSeat);
  p[11] = static_cast<std::uint8_t>(bid);
  p.setSubCommand(kBidAnnounced);
  return p;
}

Packet landlordByBid(int landlordSeat, int bid, std::span<const CardValue, 3> bottom) {
  // 6 landlord; 11 the winning bid, which is the round's base score; 15 = 1;
  // 16..27 bottom cards.
  Packet p = make(Command::ScoreBidding, landlordSeat);
  // Unlike landlordAnnounced, no base score is written at 30..31.
  p[11] = static_cast<std::uint8_t>(bid);
  p.setSubCommand(kBidLandlord);
  writeCards(p, 16, bottom, 3);
  return p;
}

Packet grabChoice(int seat) {
  Packet p = make(Command::GrabOrDouble, seat);
  p.setSubCommand(kGrabChoice);
  return p;
}

Packet handTurnedUp(int seat) {
  Packet p = make(Command::GrabOrDouble, seat);
  p[9] = seatMask(seat);
  p[11] = kHandTurnedUp;
  return p;
}

Packet grabOrDoubleOffer(int offeredSeat, std::uint8_t offer, int answeredSeat, std::uint8_t answer) {
  Packet p = make(Command::GrabOrDouble, offeredSeat);
  if (answeredSeat >= 0) {
    p[9] = seatMask(answeredSeat);
    p[11] = answer;
  }
  // With offeredSeat -1 nobody is asked: make passes 0 for the seat and the sub-command is 0. This
  // is how the last doubling answer is announced.
  p.setSubCommand(offeredSeat >= 0 ? offer : 0);
  return p;
}

Packet landlordByBlindGrab(int landlordSeat, std::span<const CardValue, 3> bottom, std::uint16_t baseScore) {
  return landlordAnnounced(Command::GrabOrDouble, kLandlordGrabbedBlind, landlordSeat, bottom, baseScore);
}

Packet playRelay(int actorSeat, int next, bool newTrick, std::span<const CardValue> cards, int comboType) {
  // 6 actor; 11 next; 15 = 1 new trick; 16 wild cards played; 17 count;
  // 18 ComboType; 20+4j the cards.
  Packet p = make(Command::PlayRelay, actorSeat);
  p[11] = seatMask(next);
  p.setSubCommand(newTrick ? 1 : 0);
  // Cards beyond kMaxPlayCards are neither counted nor written.
  auto n = std::min<std::size_t>(cards.size(), cards::kMaxPlayCards);
  // Counts wild cards only among the n cards actually written.
  p[16] = static_cast<std::uint8_t>(std::count_if(cards.begin(), cards.begin() + n, cards::IsWild));
  p[17] = static_cast<std::uint8_t>(n);
  // A pass carries no cards, so its ComboType byte stays 0.
  p[18] = n > 0 ? static_cast<std::uint8_t>(comboType) : 0;
  writeCards(p, 20, cards, n);
  return p;
}

Packet settlement(const SettlementFields& f, int receiverSeat) {
  // 8..11 round number big-endian; 15 unit; 16..95 and 96..175 the open
  // hands; 176, 177 their owners; 180 blind grab; 182 spring; 183
  // anti-spring; per entry k: 184+k seat, 188+k and 192+8k round total, 216+k
  // and 220+8k final amount, 244+k level, 248+k doubling code 0..2.
  Packet p = make(Command::Settlement, receiverSeat);
  // Masked to 31 bits, so the top bit is always clear.
  wire::writeBE<std::uint32_t>(p, 8, f.roundNumber & 0x7FFFFFFF);
  p.setSubCommand(f.unit);
  // The two other seats in turn order: for receiver 2, first is 0 and second is 1.
  const int first = (receiverSeat + 1) % 3;
  const int second = (receiverSeat + 2) % 3;
  // Up to 20 cards per hand, the most a landlord holds (17 plus the 3 bottom cards).
  writeCards(p, 16, f.hands[first], 20);
  writeCards(p, 96, f.hands[second], 20);
  // Bytes 176 and 177 tell the client which seat each hand block belongs to.
  p[176] = seatMask(first);
  p[177] = seatMask(second);
  p[180] = f.blindGrab ? 1 : 0;
  p[182] = f.spring ? 1 : 0;
  p[183] = f.antiSpring ? 1 : 0;
  for (int k = 0; k < 3; ++k) {
    const auto& e = f.entries[k];
    p[184 + k] = seatMask(e.seat);
    // The sign byte is 1 for zero or more and 0 for a negative amount, with the magnitude beside
    // it: -300 writes 0 and 300.
    p[188 + k] = e.roundTotal < 0 ? 0 : 1;
    wire::writeLE<std::uint64_t>(p, 192 + 8 * k, magnitude(e.roundTotal));
    p[216 + k] = e.finalAmount < 0 ? 0 : 1;
    wire::writeLE<std::uint64_t>(p, 220 + 8 * k, magnitude(e.finalAmount));
    // The level is clamped into 1..40 and the doubling code capped at 2 before each is narrowed to
    // a byte.
    p[244 + k] = static_cast<std::uint8_t>(std::clamp(e.level, 1, 40));
    p[248 + k] = std::min<std::uint8_t>(e.doublingCode, 2);
  }
  return p;
}

Packet chatLine(const ChatFields& f) {
  Packet p = make(Command::Chat, f.senderSeat);
  // The voice fields are copied through unchanged; only the text is bounded here.
  p[9] = f.voice;
  p[11] = f.whisperMask;
  p[13] = f.voiceLetter;
  p.setSubCommand(f.voiceNumber);
  // Text longer than 200 bytes is cut at 200, and no terminator is added.
  auto n = std::min<std::size_t>(f.gbkText.size(), 200);
  std::copy_n(f.gbkText.begin(), n, p.bytes.begin() + 16);
  return p;
}

}  // namespace velmora::server
