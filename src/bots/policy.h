// What a bot does in each phase. Every choice is a legal play judged by the
// rules engine; when nothing sensible is found the bot falls back to the move
// that is always legal (the smallest single when leading, a pass otherwise),
// so a bot is never stuck.
#pragma once

#include <array>
#include <span>

#include "cards/rules.h"

namespace velmora::bots {

using cards::CardValue;

// Calls the landlord role with a strong hand: jokers, 2s, wild cards and
// bombs count towards it.
int HandStrength(std::span<const CardValue> hand);
bool WantsLandlord(std::span<const CardValue> hand);

struct PlayView {
  std::span<const CardValue> hand;  // the bot's cards
  cards::WildFacts wild;
  cards::LastPlay last;             // type None: the bot leads
  bool lastByPartner = false;       // the play to beat is a fellow farmer's
  int fewestOpponentCards = 20;     // the smallest hand among the bot's opponents
  // What a table may also tell (the arena does; left at these defaults the
  // bot plays without it):
  bool rolesKnown = false;          // isLandlord and the partner fields are meaningful
  bool isLandlord = false;
  int partnerCards = 0;             // a farmer's fellow farmer's hand size
  bool partnerPlaysNext = false;    // the fellow farmer plays right after the bot
  std::span<const CardValue> played;  // every card played so far in the round
};

struct PlayChoice {
  bool pass = true;
  cards::ComboType type = cards::ComboType::None;
  int count = 0;
  // The cards in position order; wild cards carry their stood-for rank.
  std::array<CardValue, cards::kMaxPlayCards> cards{};
};

// The server's bots' play today: the hint-based policy.
PlayChoice ChoosePlay(const PlayView& view);

// The move-based policy ("ours" in velmora-arena): a pass only when
// following. Decides within 50 ms: the endgame search stops after a bounded
// number of positions and at a deadline.
PlayChoice ChooseBestPlay(const PlayView& view);

// The move as a PlayChoice: the hand's cards in position order.
PlayChoice ChoiceOf(const cards::Move& move, std::span<const CardValue> hand);

// The move made for a player who lets the clock run out, and the bot's last
// resort: when leading, the smallest single (a wild card stands for itself);
// following, a pass.
PlayChoice SmallestSingle(std::span<const CardValue> hand);

// Turns a hint (or any Reading over the hand) into cards in position order.
// False when the hand cannot supply it.
bool CardsForReading(const cards::Reading& reading, std::span<const CardValue> hand, PlayChoice& out);

// True when `choice` is a legal play of these cards over `last`.
bool IsLegal(const PlayChoice& choice, const cards::WildFacts& wild, const cards::LastPlay& last);

}  // namespace velmora::bots
