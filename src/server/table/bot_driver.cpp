// The bots' turns in play. Easy and normal bots decide in microseconds, on
// the loop. A hard bot searches for up to tens of milliseconds, so its search
// runs off the loop (TableHost::offLoop: the server's bot workers) on copies
// of what its seat has seen; the choice comes back to the loop and is played
// only if the turn it was made for is still on.
#include "server/table/bot_driver.h"

#include <sstream>
#include <vector>

#include "bots/random_mix.h"
#include "server/table/play_judge.h"
#include "server/table/table.h"

namespace velmora::server {

bots::BotLevel botLevelOf(int tableId, const TableSettings& settings) {
  const auto& levels = settings.botLevels;
  if (levels.empty() || tableId < 0) return settings.botLevel;
  const int step = settings.mixedCalling ? tableId / kCallingKinds : tableId;
  return levels[static_cast<std::size_t>(step) % levels.size()];
}

bool parseBotLevels(const std::string& text, std::vector<bots::BotLevel>& levels) {
  levels.clear();
  std::istringstream in(text);
  std::string name;
  while (std::getline(in, name, ',')) {
    bots::BotLevel level = bots::BotLevel::Normal;
    if (!bots::BotLevelNamed(name, level) || levels.size() >= 16) return false;
    levels.push_back(level);
  }
  return !levels.empty();
}

namespace {

// What the searching bot's seat has seen, owned: the table goes on changing
// while the search runs.
struct SeenCopy {
  std::vector<cards::CardValue> hand, played, bottom;
  std::vector<bots::PassSeen> passes;
  bots::SeatFacts facts;

  explicit SeenCopy(const bots::SeatFacts& f)
      : hand(f.hand.begin(), f.hand.end()),
        played(f.played.begin(), f.played.end()),
        bottom(f.bottom.begin(), f.bottom.end()),
        passes(f.passes.begin(), f.passes.end()),
        facts(f) {
    facts.hand = hand;
    facts.played = played;
    facts.bottom = bottom;
    facts.passes = passes;
  }
};

}  // namespace

void Table::botPlays(int seat) {
  // The bot knows what its seat would: its hand, the plays, the counts, the
  // landlord, the bottom cards everybody was shown, the passes; never
  // another seat's cards.
  bots::SeatFacts facts;
  facts.hand = hand(seat);
  facts.wild = wild_;
  facts.last = last_;
  facts.played = played_.cards();
  for (int other = 0; other < 3; ++other) facts.cardCounts[bots::SeatDistance(seat, other)] = seats_[other].count;
  if (landlord_ >= 0) {
    facts.landlord = bots::SeatDistance(seat, landlord_);
    facts.bottom = deal_.bottom;
  }
  if (lastOwner_ >= 0) facts.lastOwner = bots::SeatDistance(seat, lastOwner_);
  facts.seat = seat;
  facts.passes = passes_.passes();
  const std::uint64_t seed = bots::Mix64(botSeed_ ^ (roundsDealt_ << 20) ^ turnSerial_);

  if (botLevel_ != bots::BotLevel::Hard) {
    const auto thinking = std::chrono::steady_clock::now();
    const bots::PlayChoice choice = bots::ChooseLevelPlay(botLevel_, facts, seed);
    host_.botDecided(std::chrono::steady_clock::now() - thinking);
    botChose(seat, choice);
    return;
  }
  auto seen = std::make_shared<SeenCopy>(facts);
  std::weak_ptr<char> alive = alive_;
  const std::uint64_t serial = turnSerial_;
  const bool taken = host_.offLoop([this, seat, seed, seen, alive, serial]() -> std::function<void()> {
    const auto thinking = std::chrono::steady_clock::now();
    const bots::PlayChoice choice = bots::ChooseHardPlay(seen->facts, seed);
    const auto took = std::chrono::steady_clock::now() - thinking;
    return [this, seat, choice, alive, serial, took] {
      if (alive.expired()) return;  // the table has closed
      host_.botDecided(took);
      if (phase_ != Phase::Playing || turn_ != seat || turnSerial_ != serial || !seats_[seat].bot) return;
      botChose(seat, choice);
    };
  });
  // The workers are all busy and their queue is full: this turn is played
  // at the normal level, at once.
  if (!taken) botChose(seat, bots::ChooseLevelPlay(bots::BotLevel::Normal, facts, seed));
}

void Table::botChose(int seat, const bots::PlayChoice& choice) {
  if (choice.pass) {
    actForSilentPlayer(seat);
    return;
  }
  Verdict v = judgeChoice(choice.type, std::span(choice.cards.data(), choice.count), hand(seat), wild_, last_);
  if (v.accepted) applyPlay(seat, v.play.type, std::span(v.play.cards.data(), v.play.count), v.play.reading);
  else actForSilentPlayer(seat);
}

}  // namespace velmora::server
