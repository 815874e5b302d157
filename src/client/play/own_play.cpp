// The play packet (command 7, sub-command 2) as the local player sends it:
//   6 own seat, 16 wild cards played, 17 cards played, 18 ComboType,
//   20.. one CardId per position in position order,
//   40+4i.. wild record i: stood-for rank x 16 + SuitBit, RankValue, wild
//   mark, CardId. A pass is command 7, sub-command 1.
#include "client/play/own_play.h"

#include "cards/card.h"
#include "cards/classify.h"
#include "cards/compare.h"
#include "client/app/table_client.h"
#include "client/play/hand.h"
#include "client/play/hint_button.h"
#include "client/play/play_relay.h"
#include "client/play/previous_plays.h"
#include "client/play/reading_chooser.h"
#include "client/round/card_pictures.h"
#include "client/round/turn_clock.h"
#include "client/sound/sound_player.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

// These are the pass and play sub-commands of command 7 described at the head of the file.
constexpr std::uint8_t kPassSub = 1, kPlaySub = 2;
// Width in layout units before layoutScale; the single-card offset of 45 in leadLastCard is half
// of it.
constexpr double kPlayedCardDesignWidth = 90;

cards::WildFacts wildFacts(TableClient& client) {
  return cards::WildFactsFromDeal(client.round().wildRankValue, client.round().wildCardCount);
}

// The play's cards in position order, and which of them are wild records.
struct PositionedPlay {
  std::array<CardValue, kMaxHand> cards{};
  std::array<std::int16_t, kMaxHand> images{};
  std::array<CardValue, cards::kMaxWildCards> wildRecords{};
  int count = 0;
  int wildCount = 0;
};

// Each position takes the first unused natural card of its rank, else the
// next wild card, which then stands for the position's rank.
PositionedPlay mapToPositions(const RaisedCards& raised, const cards::Reading& reading) {
  PositionedPlay play;
  std::array<bool, kMaxHand> used{};
  int nextWild = 0;
  for (int j = 0; j < raised.count; ++j) {
    const cards::RankValue rank = reading.positionRanks[j];
    int pick = -1;
    for (int c = 0; c < raised.count; ++c)
      if (!used[c] && cards::RankOf(raised.values[c]) == rank) {
        pick = c;
        break;
      }
    const bool byRank = pick >= 0;
    // Without a natural card of the position's rank, the next wild card is used. Wild cards sit at
    // the end of raised, so with 5 raised cards of which 2 are wild, the wild picks are indices 3
    // and then 4.
    if (!byRank) pick = raised.count - raised.wildCount + nextWild;
    // Falling back to index 0 keeps the array access in range.
    if (pick < 0 || pick >= raised.count) pick = 0;  // an engine reading always fits its cards
    used[pick] = true;
    const CardValue card = raised.values[pick];
    play.cards[j] = card;
    play.images[j] = raised.images[pick];
    if (cards::IsWild(card) && play.wildCount < cards::kMaxWildCards) {
      // The wild record keeps the card's printed rank and id and adds the rank it stands for at
      // this position.
      play.wildRecords[play.wildCount++] = cards::WithStoodFor(card, rank);
      ++nextWild;
    } else if (!byRank) {
      // A natural card reached only by the fallback still moves nextWild on, so the next fallback
      // does not pick the same index.
      ++nextWild;
    }
  }
  // The count comes from raised, so the reading is taken to have one position per raised card.
  play.count = raised.count;
  return play;
}

wire::Packet playPacket(TableClient& client, const PositionedPlay& play, cards::ComboType type) {
  wire::Packet p = wire::Packet::withCommand(wire::toByte(wire::Command::Play), client.round().ownMask());
  p.setSubCommand(kPlaySub);
  // Bytes 16, 17 and 18 hold the wild count, card count and combo code; the CardIds follow from
  // byte 20.
  p[16] = static_cast<std::uint8_t>(play.wildCount);
  p[17] = static_cast<std::uint8_t>(play.count);
  p[18] = static_cast<std::uint8_t>(cards::Code(type));
  for (int j = 0; j < play.count; ++j) p[20 + j] = cards::CardIdOf(play.cards[j]);
  for (int i = 0; i < play.wildCount; ++i) {
    const auto bits = static_cast<std::uint32_t>(play.wildRecords[i]);
    // Each wild record is written little-endian at byte 40 + 4i, the same byte order the card
    // counter decodes from relays.
    for (int b = 0; b < 4; ++b) p[40 + 4 * i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return p;
}

// closeTurn also disables the buttons, while pressPass only hides them.
void hideTurnButtons(TableClient& client, bool disable) {
  for (int i = 0; i <= 2; ++i) {
    Control& button = client.scene().main("Operation", i);
    button.visible = false;
    if (disable) button.enabled = false;
  }
}

void closeTurn(TableClient& client) {
  RoundState& round = client.round();
  // The clock goes back to the default length for the next turn.
  round.clockSeconds = round.defaultClockSeconds;
  client.play().playInputOpen = false;
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
  HideTurnClock(client);
  hideTurnButtons(client, true);
}

// The own play laid on the table in position order, at the played-card size.
void putOwnPlayOnTable(TableClient& client, const PositionedPlay& play) {
  Scene& scene = client.scene();
  const PlayerSlot& own = client.round().slots[0];
  // The first cardImage1 control serves as the size template for played cards.
  const Control& playedSize = scene.main("cardImage1", 0);
  const double s = client.view().layoutScale;
  CardRenderer cards = CardsOf(client);
  PlayedRow& shown = client.play().shownPlay[0];
  for (int j = 0; j < play.count; ++j) {
    Control& image = scene.main("cardImage0", play.images[j]);
    image.visible = false;
    image.width = playedSize.width;
    image.height = playedSize.height;
    image.top = own.playAreaY;
    // This uses the same centring formula as RemovePlayedCards; for example, 3 cards at scale 1
    // start 64.8 left of playAreaX.
    image.left = own.playAreaX - (0.11 * play.count + 0.39) * kPlayedCardDesignWidth * s + j * 0.22 * image.width;
    cards.ShowCardPicture(0, play.images[j], cards::PictureIndexOf(play.cards[j]));
    image.visible = true;
    scene.bringToFront(image);
    // shownPlay[0] remembers which images form the own play, so leadLastCard can hide them before
    // laying a new card.
    shown.images[j] = play.images[j];
    // A wild card gets a frame so it stands out on the table.
    if (cards::IsWild(play.cards[j])) LayWildFrame(client, 0, image);
  }
  shown.count = play.count;
}

void pressPass(TableClient& client) {
  sound::playEffect(client, "sys080.wav");
  // A leading player cannot pass: only the sound plays, and the turn and its buttons stay as they
  // are.
  if (client.play().lastPlay.type == cards::ComboType::None) return;  // the player must lead
  client.connection().pump.setFlag(PumpTask::TurnCountdown, false);
  HideTurnClock(client);
  client.play().playInputOpen = false;
  // The buttons are hidden but left enabled here, and RestTurnButtons then disables them.
  hideTurnButtons(client, false);
  LowerAllCards(client);
  if (client.play().myTurnToPlay) SendPass(client);
  RestTurnButtons(client);
}

// Leading at a time-out: the last card of the hand goes out alone as a single.
void leadLastCard(TableClient& client) {
  Scene& scene = client.scene();
  RoundState& round = client.round();
  PlayerSlot& own = round.slots[0];
  // With an empty hand nothing is sent.
  if (own.cardCount < 1) return;
  const CardSlot card = own.cards[own.cardCount - 1];
  wire::Packet p = wire::Packet::withCommand(wire::toByte(wire::Command::Play), round.ownMask());
  p.setSubCommand(kPlaySub);
  const bool wild = cards::IsWild(card.value);
  // A lone wild card is recorded as standing for the wild rank itself, in a single wild record at
  // byte 40.
  p[16] = wild ? 1 : 0;
  p[17] = 1;
  p[18] = static_cast<std::uint8_t>(cards::Code(cards::ComboType::Single));
  p[20] = cards::CardIdOf(card.value);
  if (wild) {
    const auto bits = static_cast<std::uint32_t>(cards::WithStoodFor(card.value, cards::RankOf(round.wildRankValue)));
    for (int b = 0; b < 4; ++b) p[40 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  PlayedRow& shown = client.play().shownPlay[0];
  // The images of the previous own play are hidden first; indices outside 0..kMaxHand-1 are
  // skipped.
  for (int j = 0; j < shown.count && j < kMaxHand; ++j)
    if (shown.images[j] >= 0 && shown.images[j] < kMaxHand) scene.main("cardImage0", shown.images[j]).visible = false;
  if (card.imageIndex >= 0 && card.imageIndex < kMaxHand) {
    Control& image = scene.main("cardImage0", card.imageIndex);
    image.width = scene.main("cardImage1", 0).width;
    image.height = scene.main("cardImage1", 0).height;
    image.top = own.playAreaY;
    // 45 x scale matches the row formula for one card: (0.11 + 0.39) x 90 = 45.
    image.left = own.playAreaX - 45 * client.view().layoutScale;
    CardsOf(client).ShowCardPicture(0, card.imageIndex, cards::PictureIndexOf(card.value));
    image.visible = true;
    scene.bringToFront(image);
    shown.images[0] = card.imageIndex;
  }
  shown.count = 1;
  // The last slot is dropped by lowering the count; its image stays on the table as the shown
  // play.
  --own.cardCount;
  if (own.cardCount == 0) round.winnerView = 0;
  client.sendPacket(p);
}

}  // namespace

void SendPass(TableClient& client) {
  wire::Packet pass = wire::Packet::withCommand(wire::toByte(wire::Command::Play), client.round().ownMask());
  pass.setSubCommand(kPassSub);
  client.sendPacket(pass);
}

void RestTurnButtons(TableClient& client) {
  for (int i = 0; i <= 2; ++i) {
    Control& button = client.scene().main("Operation", i);
    // Each button takes every third picture, indices 0, 3 and 6, for its resting look.
    button.pictureId = client.view().pictures.playButtonPictures[3 * i];
    button.enabled = false;
  }
}

void ShowIllegalPlayNotice(TableClient& client) {
  Form& notice = client.scene().form("ChuPai");
  notice.caption = "出牌非法";
  Control& label = client.scene().control("ChuPai", "Label1");
  label.kind = ControlKind::Label;
  label.caption = "出牌非法";
  label.visible = true;
  const Form& main = client.scene().form("MainForm");
  // A notice form with no size yet gets 180 x 60. It is then centred on the main form; for
  // example, a main form 800 wide at left 100 puts the notice at left 410.
  if (notice.width <= 0) {
    notice.width = 180;
    notice.height = 60;
  }
  notice.left = main.left + (main.width - notice.width) / 2;
  notice.top = main.top + (main.height - notice.height) / 2;
  notice.topmost = true;
  notice.visible = true;
}

void HideIllegalPlayNotice(TableClient& client) {
  // The form is looked up without requiring it to exist, and it is written to only when it is
  // visible.
  if (const Form* notice = client.scene().findForm("ChuPai"); notice && notice->visible)
    client.scene().form("ChuPai").visible = false;
}

void PlayReading(TableClient& client, const cards::Reading& reading) {
  const RaisedCards raised = CollectRaised(client);
  if (raised.count == 0) return;
  // A reading that cannot go over the table shows the notice and leaves the turn open.
  if (!cards::MayPlayOver(reading, client.play().lastPlay)) {
    ShowIllegalPlayNotice(client);
    return;
  }
  // The turn interface is closed before the turn check below, so a play pressed out of turn closes
  // the buttons and clock without sending anything.
  closeTurn(client);
  // The comparison leaves a play that had to beat the table with its ranks
  // in descending order, and the cards go out (and lie on the table) in that
  // order; a lead keeps the reading's own order.
  cards::Reading ordered = reading;
  // Only a follow is sorted; a lead goes out in the reading's own order.
  if (client.play().lastPlay.type != cards::ComboType::None)
    cards::SortRanksDescending(std::span(ordered.positionRanks.data(), static_cast<std::size_t>(ordered.cardCount)));
  const PositionedPlay play = mapToPositions(raised, ordered);
  if (!client.play().myTurnToPlay) return;
  // A real play clears the count of missed turns that leads to hideKey.
  client.play().missedTurns = 0;
  client.sendPacket(playPacket(client, play, reading.type));
  putOwnPlayOnTable(client, play);
  // The images are first moved onto the table, and then their slots are dropped and the rest of
  // the hand is laid out again.
  RemovePlayedCards(client);
  HideIllegalPlayNotice(client);
}

void SubmitPlay(TableClient& client) {
  if (!client.ports().socket.isConnected()) return;
  const RaisedCards raised = CollectRaised(client);
  if (raised.count == 0) return;
  PlayState& play = client.play();
  // ClassifyPlay fills play.readings and returns a type mask; zero means the raised cards form no
  // legal play over the table.
  const cards::TypeMask mask =
      cards::ClassifyPlay(play.lastPlay.type, std::span(raised.values.data(), raised.count), wildFacts(client),
                          play.readings);
  if (mask == 0) {
    ShowIllegalPlayNotice(client);
    return;
  }
  // With several readings the chooser decides; a single reading is played directly.
  if (play.readings.count > 1) {
    OpenChooser(client);
    return;
  }
  PlayReading(client, play.readings.rows[0]);
}

void PressOperation(TableClient& client, int index) {
  HideIllegalPlayNotice(client);
  if (!client.connection().loginConfirmed) return;
  // Buttons 0 to 2 act only on the player's own turn; 4 (previous plays) and 5 (lower all) work at
  // any time, and any other index does nothing.
  if (index < 3 && !client.play().myTurnToPlay) return;
  // The hint button (1) does not clear missed turns.
  if (index == 0 || index == 2) client.play().missedTurns = 0;
  switch (index) {
    case 0: SubmitPlay(client); break;
    case 1: ShowNextHint(client); break;
    case 2: pressPass(client); break;
    case 4: ShowPreviousPlays(client); break;
    case 5: LowerAllCards(client); break;
    default: break;
  }
}

void RightClickPlay(TableClient& client) {
  const PlayState& play = client.play();
  // A right click submits only while play input is open on the player's own turn.
  if (client.connection().loginConfirmed && play.playInputOpen && play.myTurnToPlay) SubmitPlay(client);
}

void TimeoutPlayOrPass(TableClient& client) {
  PlayState& play = client.play();
  // Hidden by the hide key, a turn that runs out is not the player's fault;
  // leaving the table ends that, though the window may still be hidden.
  if (!client.connection().hiddenNoCounting) {
    ++play.missedTurns;
    // A limit of 0 or less turns the check off; with a limit of 3, the third time-out in a row
    // calls hideKey.
    if (play.missedTurnLimit > 0 && play.missedTurns >= play.missedTurnLimit) client.hideKey();
  }
  // A leader cannot pass, so the last card goes out as a single; a follower lowers the hand and
  // passes.
  if (play.lastPlay.type == cards::ComboType::None) {
    leadLastCard(client);
  } else {
    LowerAllCards(client);
    SendPass(client);
  }
}

}  // namespace velmora::client
