// Two tables side by side: the same packets reach a client with auto-play on
// and one the test drives by clicks, so the packets each sends can be
// compared byte for byte.
#pragma once

#include <functional>
#include <vector>

#include "round/play_fixture.h"

namespace velmora::testing {

inline constexpr client::CardValue kStrong[17] = {Card(17), Card(16), Card(15, 1), Card(15, 2), Card(15, 4),
                                                  Card(15, 8), Card(14, 1), Card(14, 2), Card(13, 1), Card(12, 1),
                                                  Card(11, 1), Card(10, 1), Card(9, 1), Card(8, 1), Card(7, 1),
                                                  Card(6, 1), Card(5, 1)};
inline constexpr client::CardValue kWeak[17] = {Card(3, 1), Card(3, 2), Card(4, 1), Card(4, 2), Card(5, 2),
                                                Card(5, 4), Card(6, 2), Card(6, 4), Card(7, 2), Card(7, 4),
                                                Card(8, 2), Card(8, 4), Card(9, 2), Card(9, 4), Card(10, 2),
                                                Card(10, 4), Card(11, 2)};

// One table: a PlayTest whose helpers the test may call.
class Table : public PlayTest {
 public:
  explicit Table(bool autoPlay) {
    config.autoPlay = autoPlay;
    SetUp();
  }
  ~Table() override { TearDown(); }
  void TestBody() override {}

  using PlayTest::click;
  using PlayTest::receive;
  using PlayTest::seatedTable;
  using PlayTest::written;

  client::TableClient& table() { return *client; }
  fakes::FakePlatform& platform() { return fake; }

  void dealHand(const client::CardValue (&hand)[17]) {
    seatedTable();
    std::array<client::CardValue, 17> cards{};
    for (int k = 0; k < 17; ++k) cards[k] = Id(hand[k], k + 1);
    receive(DealPacket(cards, Card(9, 1), 0));
  }

  // The local player becomes landlord with `hand` (padded with low cards) and
  // leads. The fixture lowers the raised bottom cards with a click, which
  // takes the turns back from auto-play: the T key hands them over again.
  void becomeLandlord(const std::vector<client::CardValue>& hand) {
    landlordWith(hand, 0);
    if (config.autoPlay) client->onKey({"MainForm", "Pic1", 0}, {.key = client::Key::Character, .character = U't'});
  }

  // The packets written from packet `from` on.
  std::vector<wire::Packet> sentFrom(std::size_t from) const {
    std::vector<wire::Packet> out;
    for (std::size_t i = from; i < written(); ++i) out.push_back(fake.socket.packet(i));
    return out;
  }

  // Presses the hand card with CardId `id` as the player would.
  void pressCardWithId(int id) {
    const auto& own = client->round().slots[0];
    for (int k = 0; k < own.cardCount; ++k)
      if (static_cast<int>(cards::CardIdOf(own.cards[k].value)) == id) {
        client->onLeftButtonDown({"MainForm", "cardImage0", own.cards[k].imageIndex}, 0, 0);
        return;
      }
    ADD_FAILURE() << "no card with id " << id;
  }
};

inline bool SameBytes(const std::vector<wire::Packet>& a, const std::vector<wire::Packet>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].bytes != b[i].bytes) return false;
  return true;
}

}  // namespace velmora::testing
