// A logged-in client with the table presentation installed, and the server
// packets of a round built field by field.
#pragma once

#include <array>
#include <string>

#include "client/client_fixture.h"
#include "client/view/table_presentation.h"
#include "wire/byte_order.h"

namespace velmora::testing {

// Card values: suit bit in the low byte, rank in the next.
constexpr client::CardValue Card(int rank, int suitBit = 1) { return (rank << 8) | suitBit; }

struct SeatPacket {
  std::uint8_t ownMask = 1;
  std::uint8_t describedMask = 1;
  std::string account = "alice";
  std::string nickname = "Alice";
  std::string avatar = "m3";
  std::uint8_t sex = 1;
  std::uint64_t coins = 12345;
  bool ready = false;

  wire::Packet build() const {
    wire::Packet p = wire::Packet::withCommand(20, ownMask);
    wire::writeText(p, {16, 32}, nickname);
    wire::writeRawText(p, {48, 16}, avatar);
    p[64] = sex;
    wire::writeLE<std::uint64_t>(p, 96, coins);
    wire::writeText(p, {112, 16}, "新手");
    wire::writeRawText(p, {168, 16}, account);
    wire::writeText(p, {184, 24}, "白银");
    p[208] = ready ? 1 : 0;
    wire::writeRawText(p, {210, 8}, "a");
    wire::writeRawText(p, {218, 8}, "b");
    p[226] = describedMask;
    return p;
  }
};

inline wire::Packet DealPacket(const std::array<client::CardValue, 17>& cards, client::CardValue wildRank = 0,
                               int wildCount = 0, const std::array<client::CardValue, 4>& wild = {}) {
  wire::Packet p = wire::Packet::withCommand(1, 1);
  wire::writeBE<std::int32_t>(p, 8, wildRank);
  for (int k = 0; k < 17; ++k) wire::writeLE<std::int32_t>(p, 16 + 4 * k, cards[k]);
  p[96] = static_cast<std::uint8_t>(wildCount);
  for (int k = 0; k < 4; ++k) wire::writeLE<std::int32_t>(p, 100 + 4 * k, wild[k]);
  return p;
}

inline std::array<client::CardValue, 17> SeventeenCards() {
  std::array<client::CardValue, 17> cards{};
  for (int k = 0; k < 17; ++k) cards[k] = Card(3 + k % 13, 1 << (k % 4));
  return cards;
}

// A landlord packet's shared fields: bottom cards at 16..27, base score at 30..31.
inline void WriteBottom(wire::Packet& p, std::array<client::CardValue, 3> bottom, int baseScore) {
  for (int g = 0; g < 3; ++g) wire::writeLE<std::int32_t>(p, 16 + 4 * g, bottom[g]);
  wire::writeBE<std::int16_t>(p, 30, static_cast<std::int16_t>(baseScore));
}

class RoundTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    client->setPresentation(presentation);
  }

  // Logged in, all three seated (own mask 1: bob at view 1 has mask 2, carol
  // at view 2 mask 4), the table cleared.
  void seatedTable() {
    launchAndLogIn();
    receive(SeatPacket{}.build());
    receive(SeatPacket{.describedMask = 2, .account = "bob", .nickname = "Bob"}.build());
    receive(SeatPacket{.describedMask = 4, .account = "carol", .nickname = "Carol", .avatar = "w2", .sex = 0}.build());
  }
  void dealt(int wildCount = 0) {
    seatedTable();
    receive(DealPacket(SeventeenCards(), Card(7, 1), wildCount, {Card(7, 1), Card(7, 2), Card(7, 4), Card(7, 8)}));
  }

  client::Control& At(const char* name, int index = 0) { return client->scene().main(name, index); }
  const client::PictureTables& pictures() const { return client->view().pictures; }
  bool faultEnded() const { return fake.end.ended() && fake.lobby.restores() > 0; }
  // Packets written since `before`.
  std::size_t sentSince(std::size_t before) const { return written() - before; }

  client::TablePresentation presentation;
};

}  // namespace velmora::testing
