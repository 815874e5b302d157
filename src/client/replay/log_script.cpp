// The client's packet log played back: every packet it received, one step
// per table event (the deal, each calling packet, each play, the
// settlement), with the packets between events (seats, chat) going along
// with the event before them. The opponents' hands are not in the log until
// a settlement lays the rest of them open; from the cards each one played
// and that rest, their hands are known for the whole round.
#include <algorithm>
#include <charconv>

#include "client/replay/replay_script.h"
#include "wire/commands.h"

namespace velmora::client::replay {
namespace {

using wire::Command;
using wire::toByte;

constexpr std::string_view kReceived = "接收指令：";
constexpr std::size_t kMaxPackets = 100'000;

bool isTableEvent(std::uint8_t command) {
  for (Command c : {Command::Deal, Command::GrabOrDouble, Command::CallLandlord, Command::ScoreBidding,
                    Command::PlayRelay, Command::Settlement, Command::Departure})
    if (command == toByte(c)) return true;
  return false;
}

// The 272 numbers of a received line.
std::optional<wire::Packet> packetOf(std::string_view numbers, std::string& problem) {
  wire::Packet p;
  std::size_t at = 0;
  for (std::size_t k = 0; k < wire::kPacketSize; ++k) {
    while (at < numbers.size() && numbers[at] == ' ') ++at;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(numbers.data() + at, numbers.data() + numbers.size(), value);
    if (ec != std::errc{} || value > 255) {
      problem = "byte " + std::to_string(k) + " is not a number from 0 to 255";
      return std::nullopt;
    }
    p.bytes[k] = static_cast<std::uint8_t>(value);
    at = static_cast<std::size_t>(end - numbers.data());
  }
  while (at < numbers.size() && (numbers[at] == ' ' || numbers[at] == '\r')) ++at;
  if (at != numbers.size()) {
    problem = "more than " + std::to_string(wire::kPacketSize) + " bytes";
    return std::nullopt;
  }
  return p;
}

CardValue cardAt(const wire::Packet& p, std::size_t at) {
  return static_cast<CardValue>(p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24));
}

int seatOfMask(unsigned mask) { return mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : -1; }

// The opponents' hands of one round, from the cards they played and the
// rest the settlement shows; the steps of the round then get each hand as
// it stood.
void openTheRound(ReplayScript& script, std::size_t firstStep, std::size_t endStep, int own) {
  std::array<std::vector<CardValue>, 3> dealt;
  std::array<bool, 3> known{};
  // The settlement of this round, if it got that far.
  for (std::size_t s = firstStep; s < endStep; ++s)
    for (const wire::Packet& p : script.steps[s].packets) {
      if (p.command() != toByte(Command::Settlement)) continue;
      for (auto [cardsAt, ownerAt] : {std::pair<std::size_t, std::size_t>{16, 176}, {96, 177}}) {
        const int seat = seatOfMask(p[ownerAt] & 15u);
        if (seat < 0 || seat == own) continue;
        known[seat] = true;
        dealt[seat].clear();
        for (std::size_t k = 0; k < 20; ++k)
          if (CardValue c = cardAt(p, cardsAt + 4 * k); cards::IsDealtCard(c)) dealt[seat].push_back(c);
      }
    }
  if (!known[0] && !known[1] && !known[2]) return;
  // Played cards go back into the hands they came from.
  for (std::size_t s = firstStep; s < endStep; ++s)
    for (const wire::Packet& p : script.steps[s].packets) {
      if (p.command() != toByte(Command::PlayRelay)) continue;
      const int seat = seatOfMask(p.seat() & 15u);
      if (seat < 0 || !known[seat]) continue;
      for (int j = 0; j < std::min<int>(p[17], cards::kMaxPlayCards); ++j)
        dealt[seat].push_back(cards::WithoutStoodFor(cardAt(p, 20 + 4 * j)));
    }
  std::array<std::vector<CardValue>, 3> held = dealt;
  for (std::size_t s = firstStep; s < endStep; ++s) {
    for (const wire::Packet& p : script.steps[s].packets) {
      if (p.command() != toByte(Command::PlayRelay)) continue;
      const int seat = seatOfMask(p.seat() & 15u);
      if (seat < 0 || !known[seat]) continue;
      for (int j = 0; j < std::min<int>(p[17], cards::kMaxPlayCards); ++j) {
        const CardValue c = cards::WithoutStoodFor(cardAt(p, 20 + 4 * j));
        auto& hand = held[seat];
        if (auto it = std::find(hand.begin(), hand.end(), c); it != hand.end()) hand.erase(it);
      }
    }
    for (int seat = 0; seat < 3; ++seat)
      if (known[seat]) script.steps[s].hands[seat] = held[seat];
  }
}

}  // namespace

ReplayRead ReadPacketLog(std::string_view text, std::optional<int> seat) {
  std::vector<wire::Packet> received;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.starts_with(kReceived)) continue;  // sent packets and notes
    std::string problem;
    auto p = packetOf(line.substr(kReceived.size()), problem);
    if (!p) return ReplayRefusal{"line " + std::to_string(lineNumber) + ": " + problem};
    if (received.size() == kMaxPackets) return ReplayRefusal{"more than " + std::to_string(kMaxPackets) + " packets"};
    received.push_back(*p);
  }
  if (received.empty()) return ReplayRefusal{"the log holds no received packet"};

  ReplayScript script;
  // The seat comes from the seat packets: byte 6 is the receiver's own seat.
  int own = -1;
  for (const wire::Packet& p : received) {
    if (p.command() != toByte(Command::SeatInfo)) continue;
    own = seatOfMask(p.seat() & 15u);
    if (own < 0) return ReplayRefusal{"a seat packet names no seat of its receiver"};
    if ((p[226] & 15u) == (p.seat() & 15u)) {
      for (std::size_t k = 168; k < 184 && p[k] != 0; ++k) script.account += static_cast<char>(p[k]);
      break;
    }
  }
  if (own < 0) return ReplayRefusal{"the log holds no seat packet: the seat it was received at is unknown"};
  if (seat && *seat != own)
    return ReplayRefusal{"the log was received at seat " + std::to_string(own) + ", not at seat " + std::to_string(*seat)};
  script.seat = own;
  script.caption = "回放";

  script.steps.emplace_back();
  std::size_t roundStart = 0;
  for (const wire::Packet& p : received) {
    const bool event = isTableEvent(p.command());
    if (event) {
      if (p.command() == toByte(Command::Deal)) {
        if (roundStart > 0) openTheRound(script, roundStart, script.steps.size(), own);
        roundStart = script.steps.size();
      }
      script.steps.emplace_back();
    }
    script.steps.back().packets.push_back(p);
  }
  if (roundStart > 0) openTheRound(script, roundStart, script.steps.size(), own);
  if (script.counted() == 0) return ReplayRefusal{"the log holds no round"};
  return script;
}

}  // namespace velmora::client::replay
