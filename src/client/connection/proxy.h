// SOCKS5 negotiation (RFC 1928) with user name and password (RFC 1929), run
// on the game socket before any game traffic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::client {

enum class ProxyState : std::uint8_t {
  Idle = 0,
  GreetingDue = 1,
  AwaitingMethod = 2,
  AuthenticationDue = 3,
  AwaitingAuthentication = 4,
  ConnectDue = 5,
  AwaitingConnect = 6,
};

struct ProxyNegotiation {
  static constexpr std::size_t kBufferSize = 1024;
  ProxyState state = ProxyState::Idle;
  bool awaitingSocket = false;  // StartProxy ran; the greeting goes out once connected
  std::array<std::uint8_t, kBufferSize> buffer{};
  std::size_t read = 0;
  std::size_t write = 0;

  bool negotiating() const { return awaitingSocket || state != ProxyState::Idle; }
  void resetBuffer() { read = write = 0; }
  std::size_t buffered() const { return (write + kBufferSize - read) % kBufferSize; }
};

// The request bytes of each step.
std::vector<std::uint8_t> proxyGreeting();
// Each character as its single-byte code, 0 where it has none.
std::vector<std::uint8_t> proxyAuthentication(std::string_view user, std::string_view password);
// The host must be a dotted IPv4 address; numbers that cannot be read stay 0.
std::vector<std::uint8_t> proxyConnectRequest(std::string_view host, std::uint16_t port);

}  // namespace velmora::client
