// A client on the fake platform, with helpers to launch it, log it in and
// talk to it as the server and the lobby would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::testing {

using client::PumpTask;
using fakes::FakePlatform;
using wire::Packet;

inline constexpr const char* kAliceLine = "alice$code123$127.0.0.1$8000$Table 1$0$$0$$$";

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { client = fake.makeClient(config); }

  // Launches and lets the pump write the login packet.
  void launch(const std::string& line = kAliceLine) {
    client->load(line);
    fake.advance(300);
  }

  // A server packet with its command, sub-command and seat.
  static Packet serverPacket(std::uint8_t command, std::uint8_t sub = 0, std::uint8_t seat = 0) {
    Packet p = Packet::withCommand(command, seat);
    p.setSubCommand(sub);
    return p;
  }
  static Packet named(std::uint8_t command, std::uint8_t sub, const std::string& name) {
    Packet p = serverPacket(command, sub);
    wire::writeRawText(p, {16, 16}, name);
    return p;
  }

  // Delivers a packet and runs the pump long enough to dispatch it.
  void receive(const Packet& p) {
    fake.socket.deliver(p);
    fake.advance(100);
  }

  void launchAndLogIn(const std::string& line = kAliceLine) {
    launch(line);
    Packet ok = serverPacket(18, 1);
    ok[11] = 20;
    receive(ok);
  }

  // Seats two opponents as the seat packets would: masks, names, nicknames.
  void seatOpponents(std::uint8_t ownMask = 1) {
    auto& round = client->round();
    round.slots[0].seatMask = ownMask;
    const char* ids[3] = {"", "bob", "carol"};
    const char* nicks[3] = {"", "Bob", "Carol"};
    for (int v = 1; v < 3; ++v) {
      round.slots[v].playerId = ids[v];
      round.slots[v].seatMask = static_cast<std::uint8_t>(1u << ((client::BitIndex(ownMask) + v) % 3));
      client->seating().info[v].nickname = nicks[v];
      client->scene().main("Nid", v).caption = nicks[v];
    }
    client->scene().main("Nid", 0).caption = "alice";
    client->seating().seatedCount = 3;
  }

  std::vector<std::string>& sysmsg(int i) { return client->scene().main("Sysmsg", i).lines; }
  std::size_t written() const { return fake.socket.packetsWritten(); }
  Packet lastWritten() const { return fake.socket.packet(fake.socket.packetsWritten() - 1); }

  client::ClientConfig config;
  FakePlatform fake;
  std::unique_ptr<client::TableClient> client;
};

}  // namespace velmora::testing
