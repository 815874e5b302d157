// A logged-in client with the table presentation installed, seated and
// dealt with the packets of round_packets.h.
#pragma once

#include <array>
#include <string>

#include "client/client_fixture.h"
#include "client/view/table_presentation.h"
#include "round/round_packets.h"

namespace velmora::testing {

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
