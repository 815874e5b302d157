// velmora-loadgen --game PORT --api PORT [--connections N] [--seconds S]
//                 [--server-pid PID] [--ready]
//
// Seats N accounts through the lobby API, logs each in on its own loopback
// connection, keeps them alive with the client's 5-second keep-alive for S
// seconds, and reports logins, packets and the server's memory and CPU.
// Bounded: at most 5000 connections and 600 seconds; loopback only.
#include <asio.hpp>
#include <httplib.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "wire/packet.h"
#include "wire/text.h"

namespace {

using velmora::wire::Packet;
using Clock = std::chrono::steady_clock;

struct Options {
  std::uint16_t gamePort = 0;
  std::uint16_t apiPort = 0;
  int connections = 1000;
  int seconds = 30;
  int serverPid = 0;
  bool ready = false;
};

struct ProcessSample {
  long rssKb = 0;
  long peakKb = 0;
  double cpuSeconds = 0;
};

ProcessSample sample(int pid) {
  ProcessSample s;
  if (pid <= 0) return s;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") status >> s.rssKb;
    else if (key == "VmHWM:") status >> s.peakKb;
  }
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name in parentheses; utime and stime are 14 and 15.
  auto close = line.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return s;
}

struct Player {
  explicit Player(asio::io_context& io) : socket(io) {}
  asio::ip::tcp::socket socket;
  Packet incoming;
  int mask = 0;
  bool loggedIn = false;
  bool refused = false;
  bool closed = false;
  long packets = 0;
};

struct Totals {
  int accepted = 0;
  int refused = 0;
  int closed = 0;
  long packets = 0;
  Clock::time_point lastLogin;
};

void readLoop(std::shared_ptr<Player> p, Totals& totals) {
  asio::async_read(p->socket, asio::buffer(p->incoming.bytes), [p, &totals](const std::error_code& ec, std::size_t) {
    if (ec) {
      if (!p->closed) ++totals.closed;
      p->closed = true;
      return;
    }
    ++p->packets;
    ++totals.packets;
    const Packet& in = p->incoming;
    if (in.command() == 18) {
      if (in.subCommand() == 1) {
        p->loggedIn = true;
        ++totals.accepted;
        totals.lastLogin = Clock::now();
      } else {
        p->refused = true;
        ++totals.refused;
      }
    }
    if (in.command() == 20 && p->mask == 0) p->mask = in[6] & 7;
    readLoop(p, totals);
  });
}

void send(const std::shared_ptr<Player>& p, const Packet& packet) {
  auto copy = std::make_shared<Packet>(packet);
  asio::async_write(p->socket, asio::buffer(copy->bytes), [copy](const std::error_code&, std::size_t) {});
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--ready") {
      o.ready = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    std::string value = argv[++i];
    int n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc{} || end != value.data() + value.size()) return false;
    if (key == "--game") o.gamePort = static_cast<std::uint16_t>(n);
    else if (key == "--api") o.apiPort = static_cast<std::uint16_t>(n);
    else if (key == "--connections") o.connections = std::clamp(n, 1, 5000);
    else if (key == "--seconds") o.seconds = std::clamp(n, 1, 600);
    else if (key == "--server-pid") o.serverPid = n;
    else return false;
  }
  return o.gamePort != 0 && o.apiPort != 0;
}

void report(const char* when, const ProcessSample& s) {
  std::cout << "server " << when << ": rss " << s.rssKb / 1024.0 << " MiB (peak " << s.peakKb / 1024.0
            << " MiB), cpu time " << s.cpuSeconds << " s\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::cerr << "usage: velmora-loadgen --game PORT --api PORT [--connections N<=5000] [--seconds S<=600] "
                 "[--server-pid PID] [--ready]\n";
    return 2;
  }
  const ProcessSample before = sample(o.serverPid);
  report("before", before);

  asio::io_context io;
  Totals totals;
  std::vector<std::shared_ptr<Player>> players;
  // Keep-alive every 5 s, as the client does between login and the first deal.
  asio::steady_timer keepAlive(io);
  std::function<void()> tick = [&] {
    for (auto& p : players)
      if (p->loggedIn && !p->closed) send(p, Packet::withCommand(24, static_cast<std::uint8_t>(p->mask)));
    keepAlive.expires_after(std::chrono::seconds(5));
    keepAlive.async_wait([&](const std::error_code& ec) {
      if (!ec) tick();
    });
  };
  tick();
  httplib::Client http("127.0.0.1", o.apiPort);
  const auto start = Clock::now();
  for (int i = 0; i < o.connections; ++i) {
    const std::string account = "load" + std::to_string(i);
    auto res = http.Post("/api/seat", nlohmann::json{{"account", account}}.dump(), "application/json");
    if (!res || res->status != 200) {
      std::cerr << "velmora-loadgen: no seat for " << account << "\n";
      continue;
    }
    const std::string code = nlohmann::json::parse(res->body)["code"].get<std::string>();
    auto p = std::make_shared<Player>(io);
    std::error_code ec;
    p->socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), o.gamePort), ec);
    if (ec) {
      std::cerr << "velmora-loadgen: connect failed: " << ec.message() << "\n";
      break;
    }
    Packet login = Packet::withCommand(18);
    velmora::wire::writeRawText(login, velmora::wire::Field{16, 16}, account);
    velmora::wire::writeRawText(login, velmora::wire::Field{32, 200}, code);
    send(p, login);
    readLoop(p, totals);
    players.push_back(p);
    io.poll();
  }


  // Wait for every login result, then hold.
  while (totals.accepted + totals.refused < static_cast<int>(players.size()) &&
         Clock::now() - start < std::chrono::seconds(120))
    io.run_for(std::chrono::milliseconds(50));
  const double loginSeconds = std::chrono::duration<double>(totals.lastLogin - start).count();
  std::cout << "logged in " << totals.accepted << " of " << o.connections << " (" << totals.refused
            << " refused) in " << loginSeconds << " s\n";
  if (o.ready) {
    for (auto& p : players) {
      Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(p->mask));
      start.setSubCommand(1);
      if (p->loggedIn) send(p, start);
    }
  }
  const ProcessSample loggedIn = sample(o.serverPid);
  report("with all logged in", loggedIn);

  io.run_for(std::chrono::seconds(o.seconds));
  const ProcessSample after = sample(o.serverPid);
  report("after holding", after);
  int open = 0;
  for (auto& p : players) open += p->loggedIn && !p->closed;
  std::cout << "held " << o.seconds << " s: " << open << " connections still open, " << totals.closed
            << " closed by the server, " << totals.packets << " packets received\n";
  if (o.serverPid > 0)
    std::cout << "server cpu while holding: " << 100.0 * (after.cpuSeconds - loggedIn.cpuSeconds) / o.seconds
              << "% of one core; while logging in: " << (loggedIn.cpuSeconds - before.cpuSeconds) << " s\n";
  for (auto& p : players) {
    std::error_code ignored;
    p->socket.close(ignored);
  }
  return open == totals.accepted && totals.accepted == o.connections ? 0 : 1;
}
