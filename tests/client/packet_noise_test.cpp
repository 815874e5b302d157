// Server packets with arbitrary contents: the client either carries on or
// ends through one of its own paths, never through a fault.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

TEST(PacketNoise, ArbitraryConnectionMessagesNeverFault) {
  const std::uint8_t commands[] = {16, 18, 21, 22, 23, 29, 0, 255, 99};
  std::uint64_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  int clients = 0, packets = 0;
  while (packets < 3000) {
    FakePlatform fake;
    auto cl = fake.makeClient();
    cl->load(kAliceLine);
    fake.advance(300);
    ++clients;
    while (!cl->ended() && packets < 3000) {
      Packet p;
      for (auto& b : p.bytes) b = static_cast<std::uint8_t>(next());
      if (next() % 2) std::fill(p.bytes.begin() + 16 + next() % 200, p.bytes.end(), 0);
      p.setCommand(commands[next() % std::size(commands)]);
      if (next() % 2) {
        fake.socket.deliver(p);
        fake.advance(100);
      } else {
        cl->onServerPacket(p);
      }
      ++packets;
    }
    for (const std::string& reason : fake.end.reasons) {
      EXPECT_EQ(reason.find("fault"), std::string::npos) << reason;
    }
  }
  EXPECT_GT(clients, 1);
}

}  // namespace
}  // namespace velmora::testing
