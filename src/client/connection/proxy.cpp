// ConnectMode 5: the connection through a SOCKS5 proxy. Received bytes go to
// the proxy buffer until the proxy reports that it reached the game server;
// then the login goes out and the connection behaves like a direct one.
#include "client/connection/proxy.h"

#include <charconv>

#include "client/app/table_client.h"
#include "client/platform/lobby_port.h"
#include "wire/gbk.h"

namespace velmora::client {
namespace {

constexpr std::string_view kTitle = "Velmora";

// One byte per character of the UTF-8 text: its code when it has a
// single-byte one, 0 otherwise.
std::vector<std::uint8_t> singleByteCodes(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    out.push_back(lead < 0x80 ? lead : 0);
    i += length;
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> proxyGreeting() { return {0x05, 0x02, 0x00, 0x02}; }

std::vector<std::uint8_t> proxyAuthentication(std::string_view user, std::string_view password) {
  std::vector<std::uint8_t> message{0x01};
  for (std::string_view text : {user, password}) {
    std::vector<std::uint8_t> bytes = singleByteCodes(text);
    if (bytes.size() > 255) bytes.resize(255);
    message.push_back(static_cast<std::uint8_t>(bytes.size()));
    message.insert(message.end(), bytes.begin(), bytes.end());
  }
  return message;
}

std::vector<std::uint8_t> proxyConnectRequest(std::string_view host, std::uint16_t port) {
  std::vector<std::uint8_t> message{0x05, 0x01, 0x00, 0x01, 0, 0, 0, 0,
                                    static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xFF)};
  for (int i = 0; i < 4 && !host.empty(); ++i) {
    std::size_t dot = host.find('.');
    std::string_view part = host.substr(0, dot);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec == std::errc{} && end == part.data() + part.size() && value <= 255)
      message[4 + i] = static_cast<std::uint8_t>(value);
    host = dot == std::string_view::npos ? std::string_view{} : host.substr(dot + 1);
  }
  return message;
}

void TableClient::startProxy() {
  const LaunchParameters& launch = connection_.launch;
  ProxyNegotiation& proxy = connection_.proxy;
  connection_.ringReceiving = false;
  proxy.state = ProxyState::Idle;
  proxy.resetBuffer();
  if (launch.proxyPort == 0) faultEnd("proxy port out of range");
  if (ports_.socket.state() != SocketState::Closed) ports_.socket.close();
  proxy.awaitingSocket = true;
  ports_.socket.connectTo(launch.proxyHost, launch.proxyPort);
  // The greeting goes out from onSocketConnected, so nothing here waits for
  // the proxy and the table keeps working while it answers.
}

void TableClient::proxyConnected() {
  ProxyNegotiation& proxy = connection_.proxy;
  if (!proxy.awaitingSocket) return;
  proxy.awaitingSocket = false;
  connection_.loginPending = true;
  proxy.state = ProxyState::GreetingDue;
  sendProxyRequest();
  connection_.pump.arm(PumpTask::ConnectionWatch);
}

void TableClient::sendProxyRequest() {
  ProxyNegotiation& proxy = connection_.proxy;
  const LaunchParameters& launch = connection_.launch;
  std::vector<std::uint8_t> message;
  switch (proxy.state) {
    case ProxyState::GreetingDue:
      message = proxyGreeting();
      proxy.state = ProxyState::AwaitingMethod;
      break;
    case ProxyState::AuthenticationDue:
      message = proxyAuthentication(launch.proxyUser, launch.proxyPassword);
      proxy.state = ProxyState::AwaitingAuthentication;
      break;
    case ProxyState::ConnectDue:
      message = proxyConnectRequest(launch.serverHost, launch.serverPort);
      proxy.state = ProxyState::AwaitingConnect;
      break;
    default:
      return;
  }
  proxy.resetBuffer();
  ports_.socket.send(message);
}

void TableClient::receiveProxyBytes(std::span<const std::uint8_t> bytes) {
  ProxyNegotiation& proxy = connection_.proxy;
  for (std::uint8_t b : bytes) {
    proxy.buffer[proxy.write] = b;
    proxy.write = (proxy.write + 1) % ProxyNegotiation::kBufferSize;
    if (proxy.write == proxy.read) {
      if (ports_.lobby.lobbyExists()) ports_.lobby.sendSystemCommand(LobbyCommand::Restore);
      endClient("proxy buffer full");
    }
  }
  handleProxyReply();
}

void TableClient::handleProxyReply() {
  ProxyNegotiation& proxy = connection_.proxy;
  // A reply split over pieces is judged once its first two bytes are in.
  if (proxy.buffered() < 2) return;
  const std::uint8_t b0 = proxy.buffer[proxy.read];
  const std::uint8_t b1 = proxy.buffer[(proxy.read + 1) % ProxyNegotiation::kBufferSize];
  auto fail = [&](std::string_view text) {
    proxy.state = ProxyState::Idle;
    ports_.window.messageBox(kTitle, text);
    ports_.socket.close();
  };
  switch (proxy.state) {
    case ProxyState::AwaitingMethod:
      if (b0 == 5 && (b1 == 0 || b1 == 2)) {
        proxy.state = b1 == 2 ? ProxyState::AuthenticationDue : ProxyState::ConnectDue;
        sendProxyRequest();
      } else {
        fail("请求代理失败！");
      }
      break;
    case ProxyState::AwaitingAuthentication:
      if (b0 == 1 && b1 == 0) {
        proxy.state = ProxyState::ConnectDue;
        sendProxyRequest();
      } else {
        fail("代理服务器用户验证失败！");
      }
      break;
    case ProxyState::AwaitingConnect:
      if (b0 == 5 && b1 == 0) {
        // Whatever came after the reply in the same piece is dropped: the
        // game stream starts with the server's answer to the login.
        proxy.state = ProxyState::Idle;
        proxy.resetBuffer();
        connection_.ringReceiving = true;
        postToLobby(lobby_message::kLoggedIn);
        Control& sysmsg0 = scene_.main("Sysmsg", 0);
        sysmsg0.lines.clear();
        sysmsg0.lines.emplace_back("连接代理服务器成功！");
        ports_.socket.send(connection_.loginPacket.bytes);
        connection_.loginWritten = true;
        setPumpEnabled(true);
      } else {
        fail("通过代理连接主站失败！");
      }
      break;
    default:
      break;
  }
}

}  // namespace velmora::client
