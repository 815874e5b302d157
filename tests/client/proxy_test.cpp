// The SOCKS5 negotiation on the fake socket.
#include "client/connection/proxy.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Greeting: version 5 offering two methods, 0 (none) and 2 (user and password). Authentication:
// version 1, then the user and the password, each prefixed by its length, so empty strings give
// two zero lengths.
TEST(ProxyRequests, MessagesByteForByte) {
  EXPECT_EQ(client::proxyGreeting(), (Bytes{0x05, 0x02, 0x00, 0x02}));
  EXPECT_EQ(client::proxyAuthentication("", ""), (Bytes{0x01, 0x00, 0x00}));
  EXPECT_EQ(client::proxyAuthentication("ab", "xyz"), (Bytes{0x01, 2, 'a', 'b', 3, 'x', 'y', 'z'}));
  // Each character takes one byte: the two-character user has length 2, and its non-ASCII
  // character is written as 0.
  EXPECT_EQ(client::proxyAuthentication("李a", ""), (Bytes{0x01, 2, 0, 'a', 0}));
  // Connect request: version 5, CONNECT, a reserved byte, address type 1 (IPv4), the four address
  // bytes, then the port high byte first, so 8000 becomes 0x1F 0x40.
  EXPECT_EQ(client::proxyConnectRequest("10.1.2.3", 8000),
            (Bytes{0x05, 0x01, 0x00, 0x01, 0x0A, 0x01, 0x02, 0x03, 0x1F, 0x40}));
  // A host that is not a dotted IPv4 address still goes as type 1, with address 0.0.0.0.
  EXPECT_EQ(client::proxyConnectRequest("game.example", 8000),
            (Bytes{0x05, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0x1F, 0x40}));
}

class Proxy : public ClientTest {
 protected:
  static constexpr const char* kProxyLine = "alice$code123$10.1.2.3$8000$T$5$127.0.0.1$1080$ab$xyz$";
  // The bytes written since the last call.
  Bytes sent() {
    // seen_ marks how far earlier calls read, so each call returns only the new bytes.
    Bytes out(fake.socket.written.begin() + static_cast<std::ptrdiff_t>(seen_), fake.socket.written.end());
    seen_ = fake.socket.written.size();
    return out;
  }
  void reply(Bytes bytes) { fake.socket.deliver(bytes); }
  std::size_t seen_ = 0;
};

TEST_F(Proxy, FullNegotiationWithAuthenticationThenLogin) {
  client->load(kProxyLine);
  EXPECT_EQ(fake.socket.lastHost, "127.0.0.1");
  EXPECT_EQ(fake.socket.lastPort, 1080);
  // The bong timer stays off until the proxy reports success.
  EXPECT_FALSE(fake.timers.isEnabled("TimerBong"));
  fake.advance(100);
  EXPECT_EQ(sent(), client::proxyGreeting());
  EXPECT_TRUE(client->connection().loginPending);
  reply({0x05});  // half a reply is not judged yet
  EXPECT_TRUE(sent().empty());
  reply({0x02});
  EXPECT_EQ(sent(), (Bytes{0x01, 2, 'a', 'b', 3, 'x', 'y', 'z'}));
  reply({0x01, 0x00});
  EXPECT_EQ(sent(), client::proxyConnectRequest("10.1.2.3", 8000));
  // The lobby is not told of the connection (771) before the proxy's connect reply.
  EXPECT_TRUE(fake.lobby.posted.empty() || fake.lobby.posted.back() != 771u);

  // The connect reply with the first bytes of a game packet behind it.
  Bytes connected{0x05, 0x00, 0x00, 0x01, 10, 1, 2, 3, 0x1F, 0x40, 0xAA, 0xBB};
  // The connect reply arrives with two game bytes behind it; the login is written at once and the
  // receive ring is left empty.
  reply(connected);
  Bytes login = sent();
  ASSERT_EQ(login.size(), 272u);
  EXPECT_EQ(login[3], 18);
  EXPECT_EQ(fake.lobby.posted.back(), 771u);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"连接代理服务器成功！"});
  EXPECT_TRUE(fake.timers.isEnabled("TimerBong"));
  EXPECT_EQ(client->connection().receiveRing.unreadBytes(), 0u);

  receive(serverPacket(18, 1));
  EXPECT_TRUE(client->connection().loginConfirmed);
  EXPECT_EQ(sysmsg(0), std::vector<std::string>{"连接服务器成功！"});
}

TEST_F(Proxy, LeavingWhileTheProxyConnectIsPendingCancelsIt) {
  fake.socket.connectDelayMs = 5000;
  client->load(kProxyLine);
  fake.advance(100);
  ASSERT_EQ(fake.socket.state(), client::SocketState::Connecting);
  client->onLobbyMessage(1024);  // the lobby orders the table closed
  // The socket's "connected" was already on its way when it was closed.
  client->onSocketConnected();
  fake.advance(100);
  // The late connected event writes nothing and leaves no login pending.
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(client->connection().loginPending);
  client->onLobbyMessage(771);
  // A leave request made afterwards is answered with 1024.
  EXPECT_EQ(fake.lobby.posted.back(), 1024u);
}

TEST_F(Proxy, MethodZeroSkipsAuthentication) {
  client->load(kProxyLine);
  fake.advance(100);
  sent();
  reply({0x05, 0x00});
  EXPECT_EQ(sent(), client::proxyConnectRequest("10.1.2.3", 8000));
}

TEST_F(Proxy, FailuresShowTheirMessageAndCloseTheSocket) {
  // Each case replies step by step: a wrong version or method 0xFF to the greeting, status 1 to
  // the authentication, or status 1 to the connect; empty steps are skipped.
  struct Case {
    Bytes method, auth, connect;
    const char* text;
  } cases[] = {
      {{0x04, 0x00}, {}, {}, "请求代理失败！"},
      {{0x05, 0xFF}, {}, {}, "请求代理失败！"},
      {{0x05, 0x02}, {0x01, 0x01}, {}, "代理服务器用户验证失败！"},
      {{0x05, 0x00}, {}, {0x05, 0x01}, "通过代理连接主站失败！"},
  };
  for (const Case& c : cases) {
    FakePlatform f;
    auto cl = f.makeClient();
    cl->load(kProxyLine);
    f.advance(100);
    for (const Bytes* step : {&c.method, &c.auth, &c.connect})
      if (!step->empty()) f.socket.deliver(*step);
    ASSERT_EQ(f.window.messageBoxes.size(), 1u) << c.text;
    EXPECT_EQ(f.window.messageBoxes[0].text, c.text);
    // Each failure shows one message box and closes the socket, but it does not end the client.
    EXPECT_EQ(f.socket.state(), client::SocketState::Closed);
    EXPECT_FALSE(f.end.ended());
    EXPECT_FALSE(f.timers.isEnabled("TimerBong"));
  }
}

TEST_F(Proxy, FullProxyBufferEndsTheClient) {
  client->load(kProxyLine);
  fake.advance(100);
  // 1023 bytes that form no valid reply still fit the proxy buffer; the 1024th byte ends the
  // client.
  Bytes junk(1023, 0x07);
  reply(junk);
  EXPECT_FALSE(fake.end.ended());
  reply({0x07});
  EXPECT_TRUE(fake.end.ended());
}

TEST_F(Proxy, QueuedPacketsWaitForTheProxysSuccess) {
  client->load(kProxyLine);
  fake.advance(100);
  sent();
  // A packet queued while the proxy negotiates stays unwritten through 500 ms.
  client->sendPacket(Packet::withCommand(40));
  fake.advance(500);
  EXPECT_TRUE(sent().empty());
  reply({0x05, 0x00});
  sent();
  // This two-byte success answers the connect request; the login goes out at once and the queued
  // packet follows one tick later.
  reply({0x05, 0x00});
  EXPECT_EQ(sent().size(), 272u);  // the login
  fake.advance(100);
  Bytes queued = sent();
  ASSERT_EQ(queued.size(), 272u);
  EXPECT_EQ(queued[3], 40);
}

}  // namespace
}  // namespace velmora::testing
