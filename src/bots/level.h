// The bots' playing strength. `normal` is the move-based policy; `easy` a
// casual player; `hard` searches over the cards it has not seen. Every level
// decides from what its seat sees and nothing more.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "bots/seat_view.h"

namespace velmora::bots {

enum class BotLevel : std::uint8_t { Easy, Normal, Hard };

// "easy", "normal", "hard"; false for anything else.
bool BotLevelNamed(std::string_view name, BotLevel& level);
const char* NameOf(BotLevel level);

// A casual player: plays the cheapest answer without counting cards, spends
// bombs as soon as they beat the table, breaks pairs and chains on a lead
// now and then, and sometimes passes where it could beat. Always legal.
// Its whims come from `seed` and the situation, so a seed replays a game.
PlayChoice ChooseEasyPlay(const PlayView& view, std::uint64_t seed);

// How much time the search may spend on one decision, by how much the
// decision matters.
struct SearchBudget {
  // Time for the whole decision, counted from its start:
  std::chrono::microseconds opening{500};   // every hand still long
  std::chrono::microseconds bomb{1500};     // a bomb to use or keep while hands are long
  std::chrono::microseconds middle{4000};   // a hand getting short (9 cards or fewer)
  std::chrono::microseconds ending{25000};  // a player close to going out (4 or fewer)
  int maxSamples = 256;                     // deals sampled per decision at most
  bool useClock = true;                     // false: samples only (tests, reproducible runs)
};

// Determinized search: samples deals of the unseen cards that agree with
// everything the seat has seen (played cards, the shown bottom, the counts,
// the passes made when an opponent was close to going out), plays every
// candidate move out with the normal policy for each player, and keeps the
// move with the best average for its side. Deterministic for a seed when
// the clock does not cut it short.
PlayChoice ChooseHardPlay(const SeatFacts& facts, std::uint64_t seed, const SearchBudget& budget = {});

// The level's play at this turn.
PlayChoice ChooseLevelPlay(BotLevel level, const SeatFacts& facts, std::uint64_t seed);

}  // namespace velmora::bots
