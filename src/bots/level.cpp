/*
 * Maps level names to BotLevel and back, and routes a turn to the level's policy: easy and normal
 * decide from the PlayView that ViewAtTurn builds, hard from the full SeatFacts.
 */
#include "bots/level.h"

namespace velmora::bots {

bool BotLevelNamed(std::string_view name, BotLevel& level) {
  if (name == "easy") level = BotLevel::Easy;
  else if (name == "normal") level = BotLevel::Normal;
  else if (name == "hard") level = BotLevel::Hard;
  else return false;
  return true;
}

const char* NameOf(BotLevel level) {
  switch (level) {
    case BotLevel::Easy: return "easy";
    case BotLevel::Hard: return "hard";
    case BotLevel::Normal: break;
  }
  // Any level that is neither Easy nor Hard is named "normal".
  return "normal";
}

PlayChoice ChooseLevelPlay(BotLevel level, const SeatFacts& facts, std::uint64_t seed) {
  switch (level) {
    case BotLevel::Easy: return ChooseEasyPlay(ViewAtTurn(facts), seed);
    case BotLevel::Hard: return ChooseHardPlay(facts, seed);
    case BotLevel::Normal: break;
  }
  return ChooseBestPlay(ViewAtTurn(facts));
}

}  // namespace velmora::bots
