// A round in its playing phase: the local player holds a chosen hand and
// the server's relays open turns and show the others' plays.
#pragma once

#include <vector>

#include "round/round_fixture.h"

namespace velmora::testing {

class PlayTest : public RoundTest {
 protected:
  // The local player (mask 1) becomes landlord with `hand` (17 cards, padded
  // with low cards) plus three bottom cards, and leads the first trick.
  void landlordWith(std::vector<client::CardValue> hand, int wildCount = 4, int wildRank = 9) {
    seatedTable();
    std::array<client::CardValue, 17> cards{};
    int id = 1;
    for (std::size_t k = 0; k < 17; ++k) {
      const client::CardValue filler = Card(3 + static_cast<int>(k % 3), 1 << (k % 4));
      cards[k] = Id(k < hand.size() ? hand[k] : filler, id++);
    }
    receive(DealPacket(cards, Card(wildRank, 1), wildCount,
                       {Wild(Card(wildRank, 1)), Wild(Card(wildRank, 2)), Wild(Card(wildRank, 4)), Wild(Card(wildRank, 8))}));
    wire::Packet landlord = wire::Packet::withCommand(3, 0);
    landlord[9] = 1;
    landlord[11] = 16;
    WriteBottom(landlord, {Id(Card(13, 1), 40), Id(Card(13, 2), 41), Id(Card(12, 4), 42)}, 10);
    receive(landlord);
    receive(Relay(1, 1, true));
    click("Operation", 5);  // the three bottom cards stand raised: lower them
  }

  // Raises the hand cards (by value, ignoring ids) in the order given.
  void raise(std::initializer_list<client::CardValue> values) {
    const auto& own = client->round().slots[0];
    std::vector<bool> taken(20, false);
    for (client::CardValue v : values)
      for (int k = 0; k < own.cardCount; ++k)
        if (!taken[k] && (own.cards[k].value & 0xFFFFFF) == (v & 0xFFFFFF)) {
          taken[k] = true;
          client->onLeftButtonDown({"MainForm", "cardImage0", own.cards[k].imageIndex}, 0, 0);
          break;
        }
  }
  void click(const char* name, int index = 0, const char* form = "MainForm") {
    client->onLeftClick({form, name, index});
    fake.advance(100);
  }
  bool noticeShown() const {
    const client::Form* notice = client->scene().findForm("ChuPai");
    return notice && notice->visible;
  }
};

}  // namespace velmora::testing
