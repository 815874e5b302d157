// The packets the server sends, one builder per command. Each builder takes
// plain values and fills exactly the fields the client reads; the ServerTag
// (bytes 260..261) is stamped by the session when the packet goes out.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "cards/card.h"
#include "server/store/account.h"
#include "wire/packet.h"

namespace velmora::server {

using wire::Packet;
using cards::CardValue;

constexpr std::uint8_t seatMask(int seat) { return static_cast<std::uint8_t>(1u << seat); }
// Seat index 0..2 of a SeatMask; -1 for anything else.
constexpr int seatOfMask(std::uint8_t mask) { return mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : -1; }
// The seat that acts after `seat`: the order the client's NextView expects.
constexpr int nextSeat(int seat) { return (seat + 2) % 3; }

struct LoginResultFields {
  std::uint8_t result = 1;
  std::uint8_t missedTurnLimit = 0;
  std::uint8_t clockSeconds = 20;
  std::string advert1;
  std::string advert2;
};
Packet loginResult(const LoginResultFields& f);
// Command 29: the answer to a reconnect login.
Packet reconnectResult(std::uint8_t result);

// Command 20: `described` sits at `describedSeat`; the packet goes to the
// player at `receiverSeat`.
Packet seatInfo(const Account& described, int describedSeat, bool ready, int receiverSeat);

// Command 23: the player `account` pressed start.
Packet readyMark(const std::string& account);
// Command 21: the player `account` left between rounds.
Packet playerLeft(const std::string& account);
// Command 16 with sub-command 1 (left during a round) or 3 (lacks coins).
Packet departure(int seat, std::uint8_t subCommand);
inline constexpr std::uint8_t kDepartureLeft = 1;
inline constexpr std::uint8_t kDepartureNoCoins = 3;

// Command 1 for the player at `receiverSeat`.
Packet deal(int receiverSeat, std::span<const CardValue> hand, CardValue wildRankValue,
            std::span<const CardValue> wildCards);

// Command 3 of the call-landlord protocol.
inline constexpr std::uint8_t kCallQuestion = 16;  // byte 15: the asked player gets the buttons
inline constexpr std::uint8_t kCallAbandoned = 250;
inline constexpr std::uint8_t kAnnounceGaveUp = 1;   // byte 11
inline constexpr std::uint8_t kAnnounceLandlord = 16;
// Asks `askedSeat`; when `gaveUpSeat` >= 0 also announces that that seat gave up.
Packet callQuestion(int askedSeat, int gaveUpSeat);
// Everybody gave up: the round is abandoned.
Packet callAbandoned(int lastGaveUpSeat);
Packet landlordByCall(int landlordSeat, std::span<const CardValue, 3> bottom, std::uint16_t baseScore);

// Command 4, score bidding. Byte 15: 2 opens naming the first bidder, 0
// announces a bid (byte 11; 0 is a pass) and passes the turn on, 1 names the
// landlord with the winning bid and the bottom cards.
inline constexpr std::uint8_t kBidAnnounced = 0;
inline constexpr std::uint8_t kBidLandlord = 1;
inline constexpr std::uint8_t kBidOpens = 2;
Packet bidOpens(int firstBidder);
Packet bidAnnounced(int bidderSeat, int bid);
Packet landlordByBid(int landlordSeat, int bid, std::span<const CardValue, 3> bottom);

// Command 2, the blind grab and the doubling calls. Byte 6: the seat offered
// byte 15; byte 9: the seat whose answer byte 11 announces, or the landlord.
inline constexpr std::uint8_t kGrabChoice = 96;          // byte 15: grab blind or look
inline constexpr std::uint8_t kOfferLandlord = 64;       // byte 15: take the role, having looked
inline constexpr std::uint8_t kHandTurnedUp = 64;        // byte 11, to the looker alone
inline constexpr std::uint8_t kLandlordGrabbedBlind = 32;  // byte 11: the blind landlord packet
// The doubling offers of byte 15; the answer that makes the call is half the
// offer (dao 2, la 4, wo 8, lei 16), and byte 11 announces that answer.
inline constexpr std::uint8_t kOfferDao = 4;
inline constexpr std::uint8_t kOfferLa = 8;
inline constexpr std::uint8_t kOfferWo = 16;
inline constexpr std::uint8_t kOfferLei = 32;
// Answers (command 2 byte 15 from the client), also announced in byte 11.
inline constexpr std::uint8_t kAnswerPass = 1;
inline constexpr std::uint8_t kAnswerTakeLandlord = 32;  // grab blind, or take the role after looking
inline constexpr std::uint8_t kAnswerLook = 64;
Packet grabChoice(int seat);
Packet handTurnedUp(int seat);
// Announces `answer` of `answeredSeat` (when >= 0) and offers `offer` to
// `offeredSeat` (when >= 0): one packet, as the client reads both.
Packet grabOrDoubleOffer(int offeredSeat, std::uint8_t offer, int answeredSeat, std::uint8_t answer);
Packet landlordByBlindGrab(int landlordSeat, std::span<const CardValue, 3> bottom, std::uint16_t baseScore);

// Command 6. `cards` carry the stood-for rank of wild cards in their byte 0.
Packet playRelay(int actorSeat, int nextSeat, bool newTrick, std::span<const CardValue> cards, int comboType);

struct SettlementEntry {
  int seat = 0;
  std::int64_t roundTotal = 0;
  std::int64_t finalAmount = 0;
  int level = 1;
  std::uint8_t doublingCode = 0;  // the seat's doubling calls, 0..2
};
struct SettlementFields {
  std::uint32_t roundNumber = 0;
  std::uint8_t unit = 1;
  bool spring = false;
  bool antiSpring = false;
  bool blindGrab = false;  // byte 180: the sheet's blind-grab row (the client also knows it from the reveal)
  std::array<SettlementEntry, 3> entries{};
  std::array<std::span<const CardValue>, 3> hands;  // every seat's remaining cards
};
// Command 9 for `receiverSeat`: the open hands are those of its two opponents.
Packet settlement(const SettlementFields& f, int receiverSeat);

// Command 19 relayed: the sender's seat, voice fields, whisper target and
// the text bytes (GBK, already bounded to 200 bytes).
struct ChatFields {
  int senderSeat = 0;
  std::uint8_t voice = 0;
  std::uint8_t whisperMask = 0;
  std::uint8_t voiceLetter = 0;
  std::uint8_t voiceNumber = 0;
  std::string gbkText;
};
Packet chatLine(const ChatFields& f);

}  // namespace velmora::server
