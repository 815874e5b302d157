// SendPacket: chat text encoding, the full ring, and the diagnostic log.
#include "client_fixture.h"
#include "wire/gbk.h"

namespace velmora::testing {
namespace {

class SendPath : public ClientTest {
 protected:
  // Queues a chat packet with `text` and returns what the ring holds.
  std::optional<Packet> queueChat(const std::string& text, Packet chat = Packet::withCommand(19, 4)) {
    // The chat text travels in connection state, not in the packet: sendPacket reads
    // outgoingChatText when it queues this chat packet (command 19, sub-byte 4 by default) and
    // clears it afterwards.
    client->connection().outgoingChatText = text;
    client->sendPacket(chat);
    Packet out;
    // An empty ring means sendPacket queued nothing, so the helper reports nullopt rather than a
    // default packet.
    if (!client->connection().sendRing.pop(out)) return std::nullopt;
    return out;
  }
};

TEST_F(SendPath, EmptyChatTextQueuesNothing) {
  // With empty text the chat packet is dropped whole, and the pump's Send task stays off, so
  // nothing goes to the socket for it.
  EXPECT_FALSE(queueChat("").has_value());
  EXPECT_FALSE(client->connection().pump.on(PumpTask::Send));
}

// 'a' and 'b' take one byte each and the CJK character two (0xD6 0xD0), written from byte 16;
// bytes 20 to 271 must all be zero, so no leftover text follows.
TEST_F(SendPath, MixedTextIsEncodedByteForByte) {
  auto p = queueChat("a中b");
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)[16], 0x61);
  EXPECT_EQ((*p)[17], 0xD6);
  EXPECT_EQ((*p)[18], 0xD0);
  EXPECT_EQ((*p)[19], 0x62);
  for (int i = 20; i < 272; ++i) ASSERT_EQ((*p)[i], 0) << i;
  // Queuing consumes the text and turns the pump's Send task on.
  EXPECT_TRUE(client->connection().outgoingChatText.empty());
  EXPECT_TRUE(client->connection().pump.on(PumpTask::Send));
}

// The cut counts characters, not bytes: 100 two-byte characters fill bytes 16 to 215 (16 + 200 -
// 1), while 100 one-byte 'x' end at byte 115, leaving byte 116 zero.
TEST_F(SendPath, TextIsCutTo100CharactersAndFillsAtMostByte215) {
  std::string chinese;
  for (int i = 0; i < 101; ++i) chinese += "中";
  auto p = queueChat(chinese);
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)[214], 0xD6);
  EXPECT_EQ((*p)[215], 0xD0);
  for (int i = 216; i < 272; ++i) ASSERT_EQ((*p)[i], 0) << i;

  auto ascii = queueChat(std::string(101, 'x'));
  ASSERT_TRUE(ascii);
  EXPECT_EQ((*ascii)[115], 'x');
  EXPECT_EQ((*ascii)[116], 0);
}

// Bytes below 16 keep what the caller set (sub-byte 2 at byte 6, bytes 9 and 15); from the text
// start on, the packet is zeroed before the text is written, so the 0xEE at 200 and 271 is gone.
TEST_F(SendPath, ChatZeroesTheCallersTailButKeepsTheHeader) {
  Packet chat = Packet::withCommand(19, 2);
  chat[9] = 5;
  chat[15] = 3;
  chat[200] = 0xEE;
  chat[271] = 0xEE;
  auto p = queueChat("hi", chat);
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)[6], 2);
  EXPECT_EQ((*p)[9], 5);
  EXPECT_EQ((*p)[15], 3);
  EXPECT_EQ((*p)[200], 0);
  EXPECT_EQ((*p)[271], 0);
}

TEST_F(SendPath, FullRingRefusesTheNewPacketAndKeepsTheQueued) {
  auto numbered = [](int i) {
    Packet p = Packet::withCommand(30);
    p[100] = static_cast<std::uint8_t>(i);
    return p;
  };
  // The ring holds 127 packets, so these fill it exactly and the next one is refused and counted
  // in packetsRefused.
  for (int i = 0; i < 127; ++i) client->sendPacket(numbered(i));
  EXPECT_EQ(client->connection().sendRing.queuedPackets(), 127u);
  client->sendPacket(numbered(200));
  EXPECT_EQ(client->connection().sendRing.queuedPackets(), 127u);
  EXPECT_EQ(client->connection().packetsRefused, 1u);
  Packet out;
  // Byte 100 carries each index, so popping 0 to 126 in order shows first-in-first-out order and
  // that the refused packet overwrote nothing.
  for (int i = 0; i < 127; ++i) {
    ASSERT_TRUE(client->connection().sendRing.pop(out));
    ASSERT_EQ(out[100], i);
  }
  EXPECT_FALSE(client->connection().sendRing.pop(out));
}

TEST_F(SendPath, RingWrapsRoundItsEnd) {
  Packet out;
  // One push and one pop per step, 300 times, carries the positions round the 127 places twice;
  // byte 271, the last of the packet, checks the tail survives the wrap, and i % 256 matches the
  // byte's own wrap.
  for (int i = 0; i < 300; ++i) {
    Packet p = Packet::withCommand(30);
    p[271] = static_cast<std::uint8_t>(i);
    client->sendPacket(p);
    ASSERT_TRUE(client->connection().sendRing.pop(out));
    ASSERT_EQ(out[271], i % 256);
  }
}

class LoggedSendPath : public ClientTest {
 protected:
  // Set in the constructor, so logging is on before any SetUp runs.
  LoggedSendPath() { config.packetLog = true; }
};

TEST_F(LoggedSendPath, LogHasSentAndReceivedLinesButNeverTheLoginCode) {
  // A stale log must be replaced, not appended to, once logging starts.
  fake.files.files["log.txt"] = "old";
  launchAndLogIn();
  client->sendPacket(Packet::withCommand(24, 1));
  const std::string log = *fake.files.read("log.txt");
  EXPECT_EQ(log.find("old"), std::string::npos);
  // Each logged packet is its bytes in decimal, separated by spaces, after a received or sent
  // prefix; command 18 arrived during log-in, and 24 with sub-byte 1 is the packet just sent.
  EXPECT_NE(log.find("接收指令：0 0 0 18 "), std::string::npos);
  EXPECT_NE(log.find("发送指令：0 0 0 24 0 0 1 "), std::string::npos);
  // The login code must not appear as text nor as its decimal byte run.
  EXPECT_EQ(log.find("code123"), std::string::npos);
  // "99 111 100 101" are the bytes of "code": never written in any form.
  EXPECT_EQ(log.find(" 99 111 100 101 "), std::string::npos);

  // At least one of these 128 meets the 127-packet limit, and the refusal is written to the log.
  for (int i = 0; i < 128; ++i) client->sendPacket(Packet::withCommand(30));
  EXPECT_NE(fake.files.read("log.txt")->find("发送队列已满"), std::string::npos);
}

TEST_F(SendPath, LogIsOffByDefault) {
  launchAndLogIn();
  // Without packetLog the file is never created, not even empty.
  EXPECT_FALSE(fake.files.exists("log.txt"));
}

}  // namespace
}  // namespace velmora::testing
