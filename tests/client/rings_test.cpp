// The byte rings copy in stretches: packets that cross the end of the array
// and the byte that fills the receive ring.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "client/connection/rings.h"

namespace velmora::client {
namespace {

wire::Packet Numbered(std::uint8_t first) {
  wire::Packet p;
  std::iota(p.bytes.begin(), p.bytes.end(), first);
  return p;
}

TEST(RingsTest, PacketsCrossTheEndOfTheArrayWhole) {
  // 130 packets pass through 127 places, so the later ones start near the end
  // of the array and wrap round it.
  SendRing send;
  ReceiveRing receive;
  for (int i = 0; i < 130; ++i) {
    const wire::Packet in = Numbered(static_cast<std::uint8_t>(i));
    ASSERT_TRUE(send.push(in));
    wire::Packet out;
    ASSERT_TRUE(send.pop(out));
    ASSERT_EQ(out.bytes, in.bytes) << i;
    // The receive side in pieces of 100 + 172 bytes.
    ASSERT_TRUE(receive.append(std::span(in.bytes).first(100)));
    EXPECT_FALSE(receive.takePacket(out));
    ASSERT_TRUE(receive.append(std::span(in.bytes).subspan(100)));
    ASSERT_TRUE(receive.takePacket(out));
    ASSERT_EQ(out.bytes, in.bytes) << i;
  }
  wire::Packet out;
  EXPECT_FALSE(send.pop(out));
}

TEST(RingsTest, SendRingRefusesThe128thPacket) {
  SendRing send;
  for (std::size_t i = 0; i < SendRing::kCapacityPackets; ++i) ASSERT_TRUE(send.push(Numbered(1)));
  EXPECT_FALSE(send.push(Numbered(2)));
  EXPECT_EQ(send.queuedPackets(), SendRing::kCapacityPackets);
}

TEST(RingsTest, ReceiveRingIsFullAtTheByteThatMeetsTheReadIndex) {
  // Whatever the read index, 34815 unread bytes fit and the next one fills it,
  // whether it comes alone or inside a longer piece.
  for (std::size_t skipped : {std::size_t{0}, std::size_t{3}, std::size_t{127}}) {
    for (std::size_t extra : {std::size_t{1}, std::size_t{50}}) {
      ReceiveRing ring;
      wire::Packet out;
      std::vector<std::uint8_t> packet(wire::kPacketSize, 7);
      for (std::size_t i = 0; i < skipped; ++i) ASSERT_TRUE(ring.append(packet) && ring.takePacket(out));
      std::vector<std::uint8_t> bytes(kRingSize - 1, 9);
      ASSERT_TRUE(ring.append(bytes));
      EXPECT_EQ(ring.unreadBytes(), kRingSize - 1);
      EXPECT_FALSE(ring.append(std::vector<std::uint8_t>(extra, 9))) << skipped << " " << extra;
    }
  }
}

}  // namespace
}  // namespace velmora::client
