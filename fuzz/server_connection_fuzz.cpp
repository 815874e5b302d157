// The server's connection handling: a real velmora-server in this process,
// its loop run here, and up to three loopback connections that send it any
// bytes: before a login or after a login with a valid code, packets whole or
// cut anywhere, one at a time or several between two turns of its loop,
// plays made of the cards the server dealt them or of nothing, connections
// dropped in the middle of a round. Besides the sanitizers, one
// promise is checked: once every peer has hung up, the server holds no
// connection.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cards/card.h"
#include "fuzz_input.h"
#include "server/server.h"
#include "wire/byte_order.h"
#include "wire/commands.h"
#include "wire/packet.h"
#include "wire/text.h"

using namespace velmora;
using namespace velmora::fuzzing;

namespace {

constexpr int kPeers = 3;

class ServerUnderFuzz {
 public:
  ServerUnderFuzz() {
    // The account store in memory where the machine offers it: its writes
    // (a login counts itself) then cost no disk.
    char inMemory[] = "/dev/shm/velmora-fuzz-XXXXXX", onDisk[] = "/tmp/velmora-fuzz-XXXXXX";
    const char* folder = ::mkdtemp(inMemory);
    if (folder == nullptr) folder = ::mkdtemp(onDisk);
    Require(folder != nullptr);
    dataDir_ = folder;
    server::ServerSettings s;
    s.listenPort = 0;
    s.lobbyPort = 0;
    s.dataDir = dataDir_;
    s.seed = 12345;
    s.cheapPasswordHashing = true;
    s.table.botFillMs = 0;
    s.table.botThinkMs = 0;
    s.table.redealMs = 0;
    server_ = std::make_unique<server::Server>(io_, s, [](const std::string&) {});
    server_->start();
  }

  server::Server& server() { return *server_; }
  const std::string& dataDir() const { return dataDir_; }
  // Runs every handler that is ready, the reads of bytes just written
  // included, and waits out the database worker's jobs and their completions
  // (a login, a settlement): an input then plays the same way every time,
  // whatever the worker thread's timing, and the allocations of its jobs
  // fall within the input that made them.
  void settle() {
    for (int quiet = 0; quiet < 2;) {
      // A job done before this look has posted its completion already.
      const bool workerIdle = server_->store().backlog() == 0;
      if (io_.poll() > 0)
        quiet = 0;
      else if (workerIdle)
        ++quiet;
      else
        std::this_thread::yield();
    }
  }

 private:
  asio::io_context io_;
  std::string dataDir_;
  std::unique_ptr<server::Server> server_;
};

ServerUnderFuzz* instance = nullptr;

ServerUnderFuzz& Instance() {
  // Lives as long as the process; its data folder goes when the process does.
  if (!instance) {
    instance = new ServerUnderFuzz();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(instance->dataDir(), ignored);
    });
  }
  return *instance;
}

// One peer: a plain socket, the packets the server sent it, and the cards it
// was dealt (so that it can play cards it holds).
class Peer {
 public:
  Peer(std::uint16_t port, int index) : index_(index) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    Require(fd_ >= 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(to);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Hanging up resets the connection: thousands of connections a second
    // would otherwise leave as many ports of this machine waiting.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);  // a new socket has no other status flags
  }
  ~Peer() { hangUp(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool open() const { return fd_ >= 0; }
  // Whatever is still held back is lost: send() it and let the server read
  // it first.
  void hangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    held_.clear();
  }

  // Held back until send(): the steps between two turns of the server's loop
  // reach it together, as the writes of a quick client do.
  void write(std::span<const std::uint8_t> bytes) {
    if (fd_ >= 0) held_.insert(held_.end(), bytes.begin(), bytes.end());
  }
  void send() {
    if (fd_ < 0 || held_.empty()) return;
    // The server reads everything it is sent, so a short write only means
    // it closed the connection.
    [[maybe_unused]] ssize_t n = ::send(fd_, held_.data(), held_.size(), MSG_NOSIGNAL);
    held_.clear();
  }
  void write(const wire::Packet& p) { write(std::span<const std::uint8_t>(p.bytes)); }

  void logIn(server::Server& server) {
    const std::string account = "fuzz" + std::to_string(index_);
    const std::string code = server.issueCode(account);
    wire::Packet login = wire::Packet::withCommand(wire::toByte(wire::Command::Login));
    wire::writeRawText(login, {16, 16}, account);
    wire::writeRawText(login, {32, 228}, code);
    write(login);
  }

  // Reads what the server sent and keeps the cards of deals and bottoms.
  void read() {
    std::uint8_t buffer[4096];
    while (fd_ >= 0) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      incoming_.insert(incoming_.end(), buffer, buffer + n);
    }
    while (incoming_.size() >= wire::kPacketSize) {
      const auto p = wire::Packet::fromBytes(std::span(incoming_).first(wire::kPacketSize));
      incoming_.erase(incoming_.begin(), incoming_.begin() + wire::kPacketSize);
      noteCards(p);
    }
  }

  // A play of the cards picked by a mask over the hand, each wild card
  // standing for a rank from the input.
  wire::Packet play(FuzzInput& in) const {
    wire::Packet p = wire::Packet::withCommand(wire::toByte(wire::Command::Play));
    p.setSubCommand(2);
    const std::uint32_t mask = in.Word();
    int count = 0, wild = 0;
    for (std::size_t i = 0; i < hand_.size() && count < cards::kMaxPlayCards; ++i) {
      if (!(mask >> (i % 32) & 1)) continue;
      const cards::CardValue card = hand_[i];
      p[20 + count++] = cards::CardIdOf(card);
      if (cards::IsWild(card) && wild < cards::kMaxWildCards) {
        const std::size_t at = 40 + 4 * static_cast<std::size_t>(wild++);
        p[at] = static_cast<std::uint8_t>((3 + in.Byte() % 13) << 4 | cards::SuitBitOf(card));
        p[at + 1] = cards::RankOf(card);
        p[at + 2] = static_cast<std::uint8_t>(cards::Bits(card) >> 16);
        p[at + 3] = cards::CardIdOf(card);
      }
    }
    p[16] = static_cast<std::uint8_t>(wild);
    p[17] = static_cast<std::uint8_t>(count);
    p[18] = in.Byte() % 14;
    return p;
  }

 private:
  // The fuzzer's own timer signals may interrupt a connect; the kernel then
  // goes on with it, so the peer waits for the outcome instead of retrying.
  void connect(const sockaddr_in& to) {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return;
    if (errno == EINTR) {
      pollfd waiting{fd_, POLLOUT, 0};
      int ready = 0;
      do ready = ::poll(&waiting, 1, -1);
      while (ready < 0 && errno == EINTR);
      int error = 0;
      socklen_t length = sizeof error;
      if (ready == 1 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return;
      if (error != 0) errno = error;
    }
    std::perror("server_connection_fuzz: connect");
    std::abort();
  }

  void noteCards(const wire::Packet& p) {
    auto take = [&](std::size_t offset, int n) {
      for (int k = 0; k < n; ++k) {
        const auto v = static_cast<cards::CardValue>(wire::u32le(p, offset + 4 * k));
        if (v != 0) hand_.push_back(v);
      }
    };
    if (p.command() == wire::toByte(wire::Command::Deal)) {
      hand_.clear();
      take(16, 17);
    } else if ((p.command() == wire::toByte(wire::Command::CallLandlord) && p[11] == 16) ||
               (p.command() == wire::toByte(wire::Command::ScoreBidding) && p.subCommand() == 1)) {
      take(16, 3);
    }
  }

  int index_;
  int fd_ = -1;
  std::vector<std::uint8_t> held_;
  std::vector<std::uint8_t> incoming_;
  std::vector<cards::CardValue> hand_;
};

// Commands a client sends; an index past the list stands for a raw byte.
constexpr std::uint8_t kClientCommands[] = {2, 3, 7, 16, 18, 19, 24};

wire::Packet NextClientPacket(FuzzInput& in) {
  const std::uint8_t pick = in.Byte();
  const std::uint8_t command =
      pick < std::size(kClientCommands) * 32 ? kClientCommands[pick % std::size(kClientCommands)] : in.Byte();
  std::size_t length = in.Byte();
  if (length == 255) length = wire::kPacketSize - 4;
  wire::Packet p;
  const auto body = in.Take(length);
  std::copy(body.begin(), body.end(), p.bytes.begin() + 4);
  p.setCommand(command);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServerUnderFuzz& s = Instance();
  FuzzInput in(data, size);
  const std::uint8_t setup = in.Byte();
  const int peerCount = 1 + setup % kPeers;

  // The kernel completes a loopback connect on its own and keeps what the
  // peer writes until the server accepts it, so the logins go out at once and
  // one turn of the loop accepts the connections and reads them.
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < peerCount; ++i) peers.push_back(std::make_unique<Peer>(s.server().gamePort(), i));
  // What the peers hold back goes out, and the server's loop runs until it
  // has nothing left to do.
  auto sendAndSettle = [&] {
    for (auto& p : peers) p->send();
    s.settle();
  };
  for (int i = 0; i < peerCount; ++i)
    if (setup & (8 << i)) peers[i]->logIn(s.server());
  sendAndSettle();

  while (!in.empty()) {
    // Bits 0..2: what; bit 3: more follows before the server's next turn;
    // bits 4..: which peer.
    const std::uint8_t op = in.Byte();
    Peer& peer = *peers[(op >> 4) % peerCount];
    switch (op % 8) {
      case 0:
      case 1:
      case 2:
        peer.write(NextClientPacket(in));
        break;
      case 3:  // bytes cut anywhere
        peer.write(in.Take(in.Byte()));
        break;
      case 4:
      case 5:
        peer.read();  // the cards it holds now
        peer.write(peer.play(in));
        break;
      case 6: {  // a pass, or a start request
        wire::Packet p = wire::Packet::withCommand(in.Byte() & 1 ? 7 : 16);
        p.setSubCommand(1);
        peer.write(p);
        break;
      }
      case 7:
        sendAndSettle();
        peer.hangUp();
        break;
    }
    // Peers read only when they play: what the server sends waits in the
    // kernel meanwhile, and a read per peer per step would cost more system
    // calls than the step itself.
    if (!(op & 8)) sendAndSettle();
  }

  sendAndSettle();
  for (auto& p : peers) p->hangUp();
  // Every connection's end reaches the loop at once over loopback; give the
  // loop a bounded while to see them all.
  for (int round = 0; round < 2000 && s.server().connectionCount() > 0; ++round) {
    s.settle();
    if (s.server().connectionCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  Require(s.server().connectionCount() == 0);
  return 0;
}
