// The proxy negotiation against a real SOCKS5 server (microsocks) on
// loopback, with a real TCP socket under the client and a small game server
// that answers the login. Only the socket is real; timers run on the fake
// clock, advanced in step with the socket polling.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "client_fixture.h"

namespace velmora::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A non-blocking POSIX client socket reporting its events to the client.
class PosixSocket final : public client::SocketPort {
 public:
  // Closing on destruction releases the descriptor.
  ~PosixSocket() override { close(); }
  // Any earlier descriptor is closed first; the socket is non-blocking, so connect returns before
  // the handshake ends, and poll reports the outcome.
  void connectTo(std::string_view host, std::uint16_t port) override {
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, std::string(host).c_str(), &addr.sin_addr);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    state_ = client::SocketState::Connecting;
  }
  client::SocketState state() const override { return state_; }
  // Bytes are dropped unless the socket is connected; partial writes are continued and EAGAIN is
  // retried; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
  void send(std::span<const std::uint8_t> bytes) override {
    if (state_ != client::SocketState::Connected) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (errno != EAGAIN) return;
    }
  }
  // Closing twice does nothing more: fd_ is reset to -1 and the state to Closed.
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = client::SocketState::Closed;
  }
  // Reports a finished connect and received bytes to the client.
  void poll(client::TableClient& client, int timeoutMs) {
    if (fd_ < 0) return;
    // While connecting, poll waits for writability, which marks the end of the connect; after that
    // it waits for readable data.
    pollfd p{fd_, static_cast<short>(state_ == client::SocketState::Connecting ? POLLOUT : POLLIN), 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    if (state_ == client::SocketState::Connecting) {
      int error = 0;
      socklen_t len = sizeof error;
      ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
      // A non-zero SO_ERROR means the connect failed; the socket is closed without telling the
      // client.
      if (error != 0) {
        close();
        return;
      }
      state_ = client::SocketState::Connected;
      client.onSocketConnected();
      return;
    }
    std::uint8_t buffer[4096];
    // At most 4096 bytes per call reach the client; recv returning 0 means the peer closed, which
    // is passed on as onSocketClosed.
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) {
      client.onSocketData(std::span(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      close();
      client.onSocketClosed();
    }
  }

 private:
  int fd_ = -1;
  client::SocketState state_ = client::SocketState::Closed;
};

// A loopback listener on a port the launch line can carry (16-bit signed).
int listenBelow32768(std::uint16_t& port) {
  // Seeding from the clock lets runs that overlap pick different ports.
  std::mt19937 pick(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ports fall in 20000–31999, below 32768; after 200 random tries with no bind, the result is
    // -1.
    port = static_cast<std::uint16_t>(20000 + pick() % 12000);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

// Reports whether a blocking connect to the loopback port succeeds, which is used to wait until
// the proxy listens.
bool canConnect(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Starts a one-shot game server thread and a microsocks process for each test, and stops both
// afterwards.
class RealProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the microsocks binary the test is skipped.
    if (::access("/usr/bin/microsocks", X_OK) != 0) GTEST_SKIP() << "microsocks is not installed";
    // The game server: accepts one connection, reads the login, accepts it.
    serverFd_ = listenBelow32768(serverPort_);
    ASSERT_GE(serverFd_, 0);
    // The server thread waits up to 5 s for a connection, reads one packet-sized login into
    // login_, and answers with command 18, result 1. It then keeps the connection open until
    // stop_, so the client sees no close.
    server_ = std::thread([this] {
      pollfd p{serverFd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) return;
      int c = ::accept(serverFd_, nullptr, nullptr);
      std::size_t got = 0;
      while (got < login_.bytes.size()) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 5000) <= 0) break;
        ssize_t n = ::recv(c, login_.bytes.data() + got, login_.bytes.size() - got, 0);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      // loginComplete_ is true only when every byte of the packet arrived.
      loginComplete_ = got == login_.bytes.size();
      Packet result = Packet::withCommand(18);
      result.setSubCommand(1);
      ::send(c, result.bytes.data(), result.bytes.size(), MSG_NOSIGNAL);
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::close(c);
    });
    // The proxy, on a port found free a moment ago.
    int probe = listenBelow32768(proxyPort_);
    ASSERT_GE(probe, 0);
    ::close(probe);
    // The child replaces itself with microsocks on loopback, requiring user ab and password xyz;
    // 127 is its exit status if execl fails.
    proxyPid_ = ::fork();
    if (proxyPid_ == 0) {
      const std::string port = std::to_string(proxyPort_);
      ::execl("/usr/bin/microsocks", "microsocks", "-i", "127.0.0.1", "-p", port.c_str(), "-u", "ab", "-P", "xyz",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits up to 5 s for the proxy to accept connections.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!canConnect(proxyPort_) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    // stop_ must be set before the join, or the server thread would wait forever in its hold loop.
    stop_ = true;
    if (server_.joinable()) server_.join();
    if (serverFd_ >= 0) ::close(serverFd_);
    // The proxy process is terminated and then reaped.
    if (proxyPid_ > 0) {
      ::kill(proxyPid_, SIGTERM);
      ::waitpid(proxyPid_, nullptr, 0);
    }
  }

  std::uint16_t serverPort_ = 0, proxyPort_ = 0;
  int serverFd_ = -1;
  pid_t proxyPid_ = -1;
  std::thread server_;
  std::atomic<bool> stop_{false};
  // Set by the server thread and read by the test.
  std::atomic<bool> loginComplete_{false};
  Packet login_;
};

TEST_F(RealProxy, LogsInThroughMicrosocksWithUserAndPassword) {
  FakePlatform fake;
  PosixSocket socket;
  // Only the socket is real; every other port comes from the fake platform.
  client::Ports ports{socket, fake.timers, fake.events, fake.lobby, fake.sound,
                      fake.window, fake.files, fake.clock, fake.random, fake.end};
  client::TableClient client(ports);
  fake.attach(client);
  // The launch line points the game server and the proxy at the two loopback ports, with the
  // credentials microsocks requires.
  const std::string line = "alice$code123$127.0.0.1$" + std::to_string(serverPort_) + "$T$5$127.0.0.1$" +
                           std::to_string(proxyPort_) + "$ab$xyz$";
  client.load(line);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // Each turn polls the socket for up to 5 ms and advances the fake clock 5 ms. It stops once the
  // login is confirmed, the client ends or 5 s pass.
  while (!client.connection().loginConfirmed && !client.ended() && Clock::now() < deadline) {
    socket.poll(client, 5);
    fake.advance(5);
  }
  // No message box means no proxy step failed.
  EXPECT_TRUE(fake.window.messageBoxes.empty());
  ASSERT_TRUE(client.connection().loginConfirmed);
  EXPECT_TRUE(loginComplete_);
  // The server received a command-18 login carrying the name and code from the launch line.
  EXPECT_EQ(login_[3], 18);
  EXPECT_EQ(wire::readSingleByteText(login_, {16, 16}), "alice");
  EXPECT_EQ(wire::readSingleByteText(login_, {32, 16}), "code123");
  EXPECT_EQ(client.scene().main("Sysmsg", 0).lines, std::vector<std::string>{"连接服务器成功！"});
}

}  // namespace
}  // namespace velmora::testing
