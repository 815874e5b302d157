// The HTTP layer under attack over loopback: heads and bodies far past the
// limits are refused early with 431/413 while memory stays put, and a
// thousand connections trickling their requests in from a few addresses
// cannot keep a seat request from another address waiting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int connectFrom(const std::string& from, std::uint16_t port, bool nonBlocking) {
  int fd = ::socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Flood {
  int status = 0;          // of the answer, 0: none
  std::uint64_t sent = 0;  // bytes the server let us write before it closed
};

// Writes `head`, then `piece` over and over up to `total` bytes, reading
// whatever comes back meanwhile, until the server closes (or 30 s).
Flood flood(std::uint16_t port, const std::string& head, const std::string& piece, std::uint64_t total) {
  Flood result;
  const int fd = connectFrom("127.0.0.1", port, true);
  if (fd < 0) return result;
  std::string out = head, answer;
  std::size_t outPos = 0;
  bool writing = true;
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline) {
    pollfd p{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    if (::poll(&p, 1, 100) < 0) break;
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      answer.append(chunk, static_cast<std::size_t>(n));
    }
    if (writing && (p.revents & POLLOUT)) {
      if (outPos == out.size()) {
        if (result.sent >= total) {
          writing = false;
          continue;
        }
        out = piece;
        outPos = 0;
      }
      const ssize_t n = ::send(fd, out.data() + outPos, out.size() - outPos, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) writing = false;
      if (n > 0) {
        outPos += static_cast<std::size_t>(n);
        result.sent += static_cast<std::uint64_t>(n);
      }
    }
  }
  ::close(fd);
  if (answer.rfind("HTTP/1.1 ", 0) == 0) result.status = std::atoi(answer.c_str() + 9);
  return result;
}

class HttpLimitsTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(HttpLimitsTest, OversizedHeadsAndBodiesAreRefusedBeforeTheyAreRead) {
  RunningServer server(testSettings(), dir.path());
  const auto port = server.lobbyPort();
  // Warm up the allocator and the layer, then take memory's level.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(rawHttp(port, "GET /api/tables HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
  const auto before = residentBytes();

  const std::string line = "X-Filler: " + std::string(100, 'f') + "\r\n";
  std::string bigChunk = "10000\r\n" + std::string(0x10000, 'b') + "\r\n";
  std::string smallChunk = "400\r\n" + std::string(0x400, 's') + "\r\n";
  constexpr std::uint64_t k100MB = 100ull << 20, k250MB = 250ull << 20;
  struct Case {
    const char* what;
    std::string head, piece;
    std::uint64_t total;
    int status;
  };
  const std::string chunkedSeat = "POST /api/seat HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"100 MB of header lines", "GET /api/tables HTTP/1.1\r\nHost: x\r\n", line, k100MB, 431},
      {"250 MB chunked, big chunks", chunkedSeat, bigChunk, k250MB, 413},
      {"250 MB chunked, 1 KB chunks", chunkedSeat, smallChunk, k250MB, 413},
      {"250 MB chunked again", chunkedSeat, bigChunk, k250MB, 413},
      {"250 MB chunked once more", chunkedSeat, smallChunk, k250MB, 413},
      {"250 MB by Content-Length",
       "POST /api/seat HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(k250MB) + "\r\n\r\n",
       std::string(0x10000, 'c'), k250MB, 413},
  };
  // All at once, as an attacker would.
  std::vector<Flood> results(std::size(cases));
  std::vector<std::thread> floods;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    floods.emplace_back([&, i] { results[i] = flood(port, cases[i].head, cases[i].piece, cases[i].total); });
  for (auto& t : floods) t.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(results[i].status, cases[i].status);
    // What the kernel buffers and the moment of lingering let through, no more.
    EXPECT_LT(results[i].sent, 32ull << 20) << "the server went on reading";
    std::cout << cases[i].what << ": " << results[i].status << " after " << results[i].sent / 1024 << " KiB sent\n";
  }
  const auto grown = residentBytes() - before;
  EXPECT_LT(grown, 50 << 20) << "memory grew by " << grown / 1024 << " KiB";
  std::cout << "resident memory grew by " << grown / 1024 << " KiB\n";

  // Many short header lines in a small head are refused too; a Range is
  // ignored (the whole list comes back, not a multipart answer).
  std::string manyLines = "GET /api/tables HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 100; ++i) manyLines += "a" + std::to_string(i) + ": b\r\n";
  EXPECT_EQ(rawHttp(port, manyLines + "\r\n").status, 431);
  std::string ranges = "bytes=0-0";
  for (int i = 1; i < 500; ++i) ranges += "," + std::to_string(i) + "-" + std::to_string(i);
  auto ranged = rawHttp(port, "GET /api/tables HTTP/1.1\r\nHost: x\r\nRange: " + ranges + "\r\n\r\n");
  EXPECT_EQ(ranged.status, 200);
  EXPECT_TRUE(nlohmann::json::parse(ranged.body, nullptr, false).contains("tables")) << ranged.body;
  // And the server still answers.
  EXPECT_FALSE(seatCode(port, "alice").empty());
}

// A connection that writes one byte of a long request every 100 ms, and
// connects again 1 s after the server closed it.
struct Trickler {
  std::string from;
  int fd = -1;
  std::size_t written = 0;
  Clock::time_point openedAt, nextAt;
};

TEST_F(HttpLimitsTest, AThousandTricklingConnectionsDoNotDelayASeat) {
  RunningServer server(testSettings(), dir.path());
  const auto port = server.lobbyPort();
  ASSERT_FALSE(seatCode(port, "alice").empty());  // the account exists; warm

  std::string request = "POST /api/seat HTTP/1.1\r\nHost: x\r\n";
  while (request.size() < 2000) request += "X-Slow: " + std::to_string(request.size()) + "\r\n";

  std::atomic<bool> done{false};
  std::atomic<int> closedByDeadline{0}, refusedAtOnce{0};
  std::atomic<std::int64_t> longestMs{0};
  std::thread attack([&] {
    std::vector<Trickler> tricklers(1000);
    for (std::size_t i = 0; i < tricklers.size(); ++i) tricklers[i].from = "127.0.0." + std::to_string(3 + i % 4);
    while (!done) {
      const auto now = Clock::now();
      std::vector<pollfd> polls;
      std::vector<Trickler*> owners;
      for (auto& t : tricklers) {
        if (t.fd < 0) {
          if (now < t.nextAt) continue;
          t.fd = connectFrom(t.from, port, true);
          t.written = 0;
          t.openedAt = now;
          t.nextAt = now + 100ms;
          if (t.fd < 0) t.nextAt = now + 1s;
          continue;
        }
        if (now >= t.nextAt && t.written < request.size()) {
          if (::send(t.fd, request.data() + t.written, 1, MSG_NOSIGNAL) == 1) ++t.written;
          t.nextAt = now + 100ms;
        }
        polls.push_back({t.fd, POLLIN, 0});
        owners.push_back(&t);
      }
      if (::poll(polls.data(), polls.size(), 10) <= 0) continue;
      for (std::size_t i = 0; i < polls.size(); ++i) {
        if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Trickler& t = *owners[i];
        char sink[512];
        if (::recv(t.fd, sink, sizeof sink, 0) > 0) continue;
        const auto lived = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t.openedAt).count();
        if (lived < 500) ++refusedAtOnce;
        if (lived >= 4500) ++closedByDeadline;
        longestMs = std::max<std::int64_t>(longestMs, lived);
        ::close(t.fd);
        t.fd = -1;
        t.nextAt = Clock::now() + 1s;
      }
    }
    for (auto& t : tricklers)
      if (t.fd >= 0) ::close(t.fd);
  });

  std::this_thread::sleep_for(1500ms);  // every trickler has connected
  std::int64_t slowestMs = 0;
  int answered = 0;
  const auto until = Clock::now() + 7s;  // past the first round of deadlines
  while (Clock::now() < until) {
    const auto start = Clock::now();
    auto reply = postJson(port, "/api/seat", nlohmann::json{{"account", "alice"}, {"password", passwordOf("alice")}}.dump(),
                          "127.0.0.2");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(reply.status, 200) << reply.body;
    if (reply.status == 200) ++answered;
    slowestMs = std::max<std::int64_t>(slowestMs, ms);
    std::this_thread::sleep_for(100ms);
  }
  done = true;
  attack.join();
  EXPECT_GT(answered, 30);
  // A seat stuck behind the trickle would wait for the tricklers' 5 s
  // deadline; a busy machine (sanitizers, other builds) stretches a free one
  // to a second at worst, so the bound tells the two apart without timing
  // the server.
  EXPECT_LT(slowestMs, 2500) << "a seat request waited behind the trickle";
  EXPECT_GT(refusedAtOnce, 0) << "connections beyond the per-address cap are closed at once";
  EXPECT_GT(closedByDeadline, 0) << "a trickle is closed at the request deadline";
  EXPECT_LT(longestMs, 6500) << "no trickle outlives the request deadline by much";
  std::cout << "slowest seat " << slowestMs << " ms over " << answered << " requests; " << refusedAtOnce
            << " connections refused at once, " << closedByDeadline << " closed at the deadline\n";
}

}  // namespace
}  // namespace velmora::testing
