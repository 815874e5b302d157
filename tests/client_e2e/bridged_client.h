// A table client core on the fake platform (virtual clock, fake windows and
// files) whose socket bytes travel over a real loopback connection. The
// test steps it: each step moves its clock on and carries the bytes both
// ways. The link can be cut and kept down, as a network outage would.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_platform.h"

namespace velmora::testing {

class BridgedClient {
 public:
  explicit BridgedClient(std::string account, client::ClientConfig config = {}) : account(std::move(account)) {
    client = fake.makeClient(config);
  }
  ~BridgedClient() { closeLink(); }

  // One step of `ms` virtual milliseconds: the client's pump and timers,
  // then the bytes both ways.
  void step(int gamePort, int ms = 50) {
    fake.advance(ms);
    if (fake.socket.connectCalls > connectsSeen_) {
      // The client opened a new connection (its first, or a reconnection).
      connectsSeen_ = fake.socket.connectCalls;
      closeLink();
      if (reachable) openLink(gamePort);
      sent_ = fake.socket.written.size();
    }
    if (fd_ < 0) return;
    while (sent_ < fake.socket.written.size()) {
      const ssize_t n =
          ::send(fd_, fake.socket.written.data() + sent_, fake.socket.written.size() - sent_, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += static_cast<std::size_t>(n);
    }
    std::uint8_t buffer[8192];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        received += static_cast<std::size_t>(n);
        fake.socket.deliver(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)));
        if (client->ended()) return;
        continue;
      }
      if (n == 0) {  // the server closed the connection
        closeLink();
        fake.socket.dropConnection();
      }
      return;
    }
  }

  // The network goes down: the connection is cut and no new one gets through
  // until `reachable` is set again.
  // Connecting meanwhile neither succeeds nor fails, as with a network that
  // drops every packet.
  void cut() {
    reachable = false;
    fake.socket.connectDelayMs = 3'600'000;
    closeLink();
    fake.socket.dropConnection();
  }
  void restore() {
    reachable = true;
    fake.socket.connectDelayMs = 20;
  }

  // A public line sent with the send button (which the chat gate does not hold).
  void say(const std::string& text) {
    client->onTextChanged({"MainForm", "Chat", 0}, text);
    client->onLeftClick({"MainForm", "AnNiu", 0});
  }

  std::string account;
  fakes::FakePlatform fake;
  std::unique_ptr<client::TableClient> client;
  bool reachable = true;
  std::size_t received = 0;  // bytes the server sent this client

 private:
  void openLink(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closeLink();
  }
  void closeLink() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  int connectsSeen_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace velmora::testing
