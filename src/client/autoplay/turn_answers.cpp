#include "client/autoplay/turn_answers.h"

#include <algorithm>
#include <array>

#include "bots/calls.h"
#include "bots/policy.h"
#include "cards/card.h"
#include "client/app/table_client.h"
#include "client/autoplay/table_view.h"
#include "client/play/hand.h"
#include "client/play/own_play.h"
#include "client/play/reading_chooser.h"
#include "client/round/round_handlers.h"

namespace velmora::client {
namespace {

constexpr int kPassBid = 3;
constexpr int kOfferedButton = 0, kPassButton = 1;
constexpr int kPlayButton = 0, kPassPlayButton = 2;
constexpr std::int16_t kOfferedLandlord = 5;

bool shown(TableClient& client, const char* name, int index = 0) {
  const Control* c = client.scene().find("MainForm", name, index);
  return c != nullptr && c->visible && c->enabled;
}

bool formShown(TableClient& client, std::string_view form) {
  const Form* f = client.scene().findForm(form);
  return f != nullptr && f->visible;
}

bool startIsOpen(TableClient& client) {
  const ConnectionState& connection = client.connection();
  return connection.loginConfirmed && !connection.launch.spectatorMode && !connection.stayedAfterDeparture &&
         client.seating().seatedCount == 3 && !client.seating().buttonLocks[2] && !client.round().roundInProgress;
}

// Call-landlord and bidding judge the dealt hand, as a server bot in the
// seat does.
void answerCall(TableClient& client) {
  const SeenCards seen = OwnHand(client);
  PressCallLandlord(client, bots::WantsLandlord(seen.handSpan()) ? 0 : 1);
}

void answerBid(TableClient& client) {
  const SeenCards seen = OwnHand(client);
  const int bid = bots::ChooseBid(seen.handSpan(), client.round().baseScore);
  int index = bid == 10 ? 0 : bid == 20 ? 1 : bid == 30 ? 2 : kPassBid;
  if (!shown(client, "btnJiaofen", index)) index = kPassBid;
  PressBid(client, index);
}

// The blind grab and the doubling calls, with what a server bot in the
// same seat would know: cards it has not looked at count as unseen.
void answerOffer(TableClient& client) {
  const RoundState& round = client.round();
  const SeenCards seen = OwnHandIfFaceUp(client);
  bool take = false;
  if (round.grabChoiceOpen) {
    take = bots::GrabsBlind(static_cast<int>(client.ports().random.below(100)));
  } else if (round.offeredCall == kOfferedLandlord) {
    take = bots::WantsLandlord(seen.handSpan());
  } else if (round.offeredCall >= 1 && round.offeredCall < kOfferedLandlord) {
    // 倒 and 拉 open the doubling; 斡 and 垒 answer a call made before.
    take = bots::MakesDoublingCall(seen.handSpan(), round.offeredCall <= 2 ? 0 : 1);
  }
  PressCallOption(client, take ? kOfferedButton : kPassButton);
}

// The hand slots holding the chosen cards (each slot used once), or false.
bool slotsOf(TableClient& client, const bots::PlayChoice& choice, std::array<int, kMaxHand>& slots) {
  const PlayerSlot& own = client.round().slots[0];
  std::array<bool, kMaxHand> taken{};
  for (int j = 0; j < choice.count; ++j) {
    const CardValue wanted = cards::WithoutStoodFor(choice.cards[j]);
    int found = -1;
    for (int k = 0; k < own.cardCount && k < kMaxHand; ++k)
      if (!taken[k] && own.cards[k].value == wanted) {
        found = k;
        break;
      }
    if (found < 0) return false;
    taken[found] = true;
    slots[j] = found;
  }
  return true;
}

// The chooser row that reads the cards as the bot meant them.
int chooserRowFor(TableClient& client, const bots::PlayChoice& choice) {
  std::array<cards::RankValue, kMaxHand> meant{};
  for (int j = 0; j < choice.count; ++j) meant[j] = cards::EffectiveRankOf(choice.cards[j]);
  std::sort(meant.begin(), meant.begin() + choice.count);
  const cards::ReadingTable& readings = client.play().readings;
  for (int r = 0; r < readings.count; ++r) {
    const cards::Reading& reading = readings.rows[r];
    if (reading.type != choice.type || reading.cardCount != choice.count) continue;
    std::array<cards::RankValue, kMaxHand> ranks{};
    std::copy_n(reading.positionRanks.begin(), reading.cardCount, ranks.begin());
    std::sort(ranks.begin(), ranks.begin() + reading.cardCount);
    if (std::equal(ranks.begin(), ranks.begin() + reading.cardCount, meant.begin())) return r;
  }
  return 0;
}

// Raises the chosen cards and presses play, then picks the reading when
// the chooser asks which one is meant.
void playChoice(TableClient& client, const bots::PlayChoice& choice) {
  std::array<int, kMaxHand> slots{};
  LowerAllCards(client);
  if (slotsOf(client, choice, slots))
    for (int j = 0; j < choice.count; ++j) RaiseSlot(client, slots[j]);
  PressOperation(client, kPlayButton);
  if (formShown(client, "frmSelect")) ChooseReading(client, chooserRowFor(client, choice));
}

void answerPlay(TableClient& client) {
  const bool leading = client.play().lastPlay.type == cards::ComboType::None;
  const bots::PlayChoice choice = DecidePlay(client);
  if (choice.pass) {
    PressOperation(client, kPassPlayButton);
    return;
  }
  playChoice(client, choice);
  if (!client.play().playInputOpen) return;  // the play went out: the turn is closed
  // The table refused the play (it never should): take it back and answer
  // as the clock would, passing or leading the smallest single.
  HideIllegalPlayNotice(client);
  if (!leading) {
    PressOperation(client, kPassPlayButton);
  } else {
    playChoice(client, bots::SmallestSingle(OwnHand(client).handSpan()));
  }
}

}  // namespace

OpenTurn OpenTurnOf(TableClient& client) {
  const RoundState& round = client.round();
  const PlayState& play = client.play();
  if (!client.connection().loginConfirmed) return OpenTurn::None;
  if (play.myTurnToPlay && play.playInputOpen && shown(client, "Operation", kPlayButton)) return OpenTurn::Play;
  if (round.offeredCall > 0 && shown(client, "btnCallOption", kOfferedButton)) return OpenTurn::CallOption;
  if (round.myCallTurn && shown(client, "btnCallLandlord", 0)) return OpenTurn::CallLandlord;
  if (round.myCallTurn && shown(client, "btnJiaofen", kPassBid)) return OpenTurn::Bid;
  if (startIsOpen(client)) return OpenTurn::Start;
  return OpenTurn::None;
}

bots::PlayChoice DecidePlay(TableClient& client) {
  const SeenCards seen = OwnHand(client);
  const bots::PlayView view = PlayViewOf(client, seen);
  const bots::PlayChoice choice = bots::ChooseBestPlay(view);
  if (choice.pass && view.last.type == cards::ComboType::None) return bots::SmallestSingle(seen.handSpan());
  return choice;
}

void AnswerTurn(TableClient& client, OpenTurn turn) {
  switch (turn) {
    case OpenTurn::Start: client.pressStartButton(); break;
    case OpenTurn::CallLandlord: answerCall(client); break;
    case OpenTurn::Bid: answerBid(client); break;
    case OpenTurn::CallOption: answerOffer(client); break;
    case OpenTurn::Play: answerPlay(client); break;
    case OpenTurn::None: break;
  }
}

}  // namespace velmora::client
