// velmora-loadgen --game PORT --api PORT [--connections N] [--seconds S]
//                 [--server-pid PID] [--ready | --play] [--seat-threads T]
//                 [--cut-ms MS] [--think-ms MIN:MAX] [--first-account N]
//                 [--go-file PATH] [--relay-out FILE] [--logins-in-flight N]
//
// Seats N accounts through the lobby API (account loadI, password
// "load-password-I"), logs each in on its own loopback connection and holds
// them for S seconds: idle with the client's 5-second keep-alive, ready
// (--ready: start pressed, waiting for the others) or playing (--play:
// instant players, three to a table, as fast as the server deals). Reports
// logins, relay times of the plays, rounds per second and the server's
// memory and CPU from /proc. With --cut-ms, every MS milliseconds one
// logged-in connection is cut at random and its account seated again through
// the lobby API on a new connection, as a player whose line dropped comes
// back. Loopback only; a limit it cannot meet is an error, never a silent cap.
//
// An open loop: with --think-ms MIN:MAX each player acts a random time in
// MIN..MAX milliseconds after its turn opens, as people do, so the load is
// the tables' pace and not the server's. Its players press start for the
// first time at a random moment within MAX, not all at once: tables that
// deal in step play in step, and their waves of plays, every table's turn
// within the same second, are a load no real room makes. A load beyond one process's
// descriptors runs as several generators (tools/loadgen/open_loop.sh): each
// seats its own accounts from --first-account on, waits after its logins
// until --go-file exists, so that all of them play over the same seconds,
// and writes its relay times to --relay-out (4-byte microseconds) for the
// figures of the whole load.
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <charconv>
#include <deque>
#include <functional>
#include <fstream>
#include <random>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "load_player.h"
#include "process_sample.h"
#include "wire/text.h"

using namespace std::chrono_literals;

namespace {

using velmora::loadgen::Clock;
using velmora::loadgen::LoadPlayer;
using velmora::loadgen::Totals;
using velmora::wire::Packet;
using velmora::tools::ProcessSample;
using velmora::tools::sampleProcess;

constexpr int kMaxConnections = 30000;
constexpr int kMaxSeconds = 3600;

struct Options {
  std::uint16_t gamePort = 0;
  std::uint16_t apiPort = 0;
  int connections = 1000;
  int seconds = 30;
  int serverPid = 0;
  int seatThreads = 4;
  int cutMs = 0;
  int firstAccount = 0;
  int loginsInFlight = 12;
  std::string server;  // with several servers: seats at this one
  velmora::loadgen::ThinkTime think;
  std::string goFile;
  std::string relayOut;
  bool ready = false;
  bool play = false;
};

bool parse(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--ready" || key == "--play") {
      (key == "--ready" ? o.ready : o.play) = true;
      continue;
    }
    if (i + 1 >= argc) {
      error = key + " needs a value";
      return false;
    }
    std::string value = argv[++i];
    if (key == "--server") {
      o.server = value;
      continue;
    }
    if (key == "--go-file" || key == "--relay-out") {
      (key == "--go-file" ? o.goFile : o.relayOut) = value;
      continue;
    }
    if (key == "--think-ms") {
      const auto colon = value.find(':');
      int low = -1, high = -1;
      if (colon != std::string::npos) {
        auto a = std::from_chars(value.data(), value.data() + colon, low);
        auto b = std::from_chars(value.data() + colon + 1, value.data() + value.size(), high);
        if (a.ec != std::errc{} || a.ptr != value.data() + colon || b.ec != std::errc{} ||
            b.ptr != value.data() + value.size())
          low = high = -1;
      }
      if (low < 0 || high < low || high > 600'000) {
        error = "--think-ms takes MIN:MAX milliseconds, 0 <= MIN <= MAX <= 600000: " + value;
        return false;
      }
      o.think = {low, high};
      continue;
    }
    long n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc{} || end != value.data() + value.size() || n < 0) {
      error = "bad value for " + key + ": " + value;
      return false;
    }
    auto within = [&](long low, long high) {
      if (n >= low && n <= high) return true;
      error = key + " must be " + std::to_string(low) + ".." + std::to_string(high);
      return false;
    };
    if (key == "--game" && within(1, 65535)) o.gamePort = static_cast<std::uint16_t>(n);
    else if (key == "--api" && within(1, 65535)) o.apiPort = static_cast<std::uint16_t>(n);
    else if (key == "--connections" && within(1, kMaxConnections)) o.connections = static_cast<int>(n);
    else if (key == "--seconds" && within(1, kMaxSeconds)) o.seconds = static_cast<int>(n);
    else if (key == "--server-pid") o.serverPid = static_cast<int>(n);
    else if (key == "--seat-threads" && within(1, 64)) o.seatThreads = static_cast<int>(n);
    else if (key == "--cut-ms" && within(10, 3'600'000)) o.cutMs = static_cast<int>(n);
    else if (key == "--first-account" && within(0, 10'000'000)) o.firstAccount = static_cast<int>(n);
    else if (key == "--logins-in-flight" && within(1, 1000)) o.loginsInFlight = static_cast<int>(n);
    else {
      if (error.empty()) error = "unknown option " + key;
      return false;
    }
  }
  if (o.gamePort == 0 || o.apiPort == 0) error = "--game and --api are needed";
  return error.empty();
}

// CPU seconds this process has used, all its threads together.
double ownCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void report(const char* when, const ProcessSample& s) {
  std::cout << "server " << when << ": rss " << s.rssKb / 1024.0 << " MiB (peak " << s.peakKb / 1024.0
            << " MiB), cpu time " << s.cpuSeconds << " s\n";
}

// Every connection is a descriptor here too.
void raiseDescriptorLimit(int connections) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < static_cast<rlim_t>(connections) + 64)
    std::cerr << "velmora-loadgen: only " << limit.rlim_cur << " descriptors; connections beyond that will fail\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parse(argc, argv, o, error)) {
    std::cerr << "velmora-loadgen: " << error << "\nusage: velmora-loadgen --game PORT --api PORT [--connections N<="
              << kMaxConnections << "] [--seconds S<=" << kMaxSeconds
              << "] [--server-pid PID] [--ready | --play] [--seat-threads T] [--cut-ms MS]"
                 " [--think-ms MIN:MAX] [--first-account N] [--go-file PATH] [--relay-out FILE]"
                 " [--logins-in-flight N] [--server NAME]\n";
    return 2;
  }
  raiseDescriptorLimit(o.connections);
  const ProcessSample before = sampleProcess(o.serverPid);
  report("before", before);

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  Totals totals;
  std::vector<std::shared_ptr<LoadPlayer>> players;
  std::vector<int> accountOf;  // the account index of each player
  int seatFailures = 0, connectFailures = 0;

  // Logins waiting for their turn: the server closes the oldest of more
  // than 16 connections from one address that have not logged in yet (and
  // a login waits for the database), so only --logins-in-flight are under
  // way at once (generators sharing the address share the 16).
  std::deque<std::function<void()>> waitingLogins;
  int loginsInFlight = 0;
  std::function<void(int, const std::string&, const std::string&, std::uint16_t, bool)> login;
  auto startLogins = [&] {
    while (loginsInFlight < o.loginsInFlight && !waitingLogins.empty()) {
      auto next = std::move(waitingLogins.front());
      waitingLogins.pop_front();
      next();
    }
  };

  // Seats account i through the lobby API (on the calling thread, which
  // waits for the server's password check) and logs it in on the loop as
  // soon as its code is there, long before the code's minute is over.
  auto seat = [&](httplib::Client& http, int i, bool startWhenSeated) {
    const std::string account = "load" + std::to_string(i);
    const std::string body =
        nlohmann::json{{"account", account}, {"password", "load-password-" + std::to_string(i)}}.dump();
    // The account first (one that exists already answers 409): start the
    // server with --new-accounts-per-hour and --new-accounts-per-minute
    // above the connections.
    auto created = http.Post("/api/account", body, "application/json");
    if (created && created->status != 201 && created->status != 409)
      std::cerr << "velmora-loadgen: account " << account << " refused with " << created->status << "\n";
    nlohmann::json request = nlohmann::json::parse(body);
    if (!o.server.empty()) request["server"] = o.server;
    auto res = http.Post("/api/seat", request.dump(), "application/json");
    std::string code;
    // The game port the answer names: with several servers it may be another's.
    std::uint16_t port = o.gamePort;
    if (res && res->status == 200) {
      auto answer = nlohmann::json::parse(res->body);
      code = answer["code"].get<std::string>();
      port = answer.value("port", port);
    }
    asio::post(io, [&, i, account, code, port, startWhenSeated] {
      if (code.empty()) {
        ++seatFailures;
        return;
      }
      waitingLogins.push_back([&, i, account, code, port, startWhenSeated] { login(i, account, code, port, startWhenSeated); });
      startLogins();
    });
  };
  login = [&](int i, const std::string& account, const std::string& code, std::uint16_t port, bool startWhenSeated) {
    auto p = std::make_shared<LoadPlayer>(io, totals, o.play, o.think, static_cast<std::uint32_t>(i));
    if (startWhenSeated) p->startWhenSeated();
    std::error_code ec;
    p->socket().connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    if (ec) {
      ++connectFailures;
      return;
    }
    ++loginsInFlight;
    p->onLoginSettled([&] {
      --loginsInFlight;
      startLogins();
    });
    Packet packet = Packet::withCommand(18);
    velmora::wire::writeRawText(packet, velmora::wire::Field{16, 16}, account);
    velmora::wire::writeRawText(packet, velmora::wire::Field{32, 200}, code);
    p->send(packet);
    p->startReading();
    players.push_back(p);
    accountOf.push_back(i);
  };

  std::atomic<int> next{0};
  std::vector<std::thread> seaters;
  for (int t = 0; t < o.seatThreads; ++t) {
    seaters.emplace_back([&] {
      httplib::Client http("127.0.0.1", o.apiPort);
      http.set_read_timeout(30);
      for (int k = next++; k < o.connections; k = next++) seat(http, o.firstAccount + k, false);
    });
  }
  std::thread loop([&] { io.run(); });
  for (auto& t : seaters) t.join();

  // Wait for every login result (at most two minutes).
  const auto start = Clock::now();
  auto settled = [&] {
    std::promise<bool> done;
    asio::post(io, [&] { done.set_value(totals.accepted + totals.refused + seatFailures + connectFailures >= o.connections); });
    return done.get_future().get();
  };
  while (!settled() && Clock::now() - start < std::chrono::seconds(120)) std::this_thread::sleep_for(50ms);

  if (!o.goFile.empty()) {
    std::cout << "logged in; waiting for " << o.goFile << std::endl;
    while (!std::ifstream(o.goFile)) std::this_thread::sleep_for(20ms);
  }
  std::promise<void> began;
  ProcessSample loggedIn;
  double ownCpuAtStart = 0;
  asio::post(io, [&] {
    std::cout << "logged in " << totals.accepted << " of " << o.connections << " (" << totals.refused
              << " refused, " << seatFailures << " without a seat, " << connectFailures << " not connected)\n";
    loggedIn = sampleProcess(o.serverPid);
    ownCpuAtStart = ownCpuSeconds();
    report("with all logged in", loggedIn);
    std::cout << std::flush;  // whoever watches the run knows the play has begun
    totals.relayMicros.clear();
    totals.settlements = 0;
    for (auto& p : players)
      if (p->loggedIn() && (o.ready || o.play)) p->pressStartWithinThinkTime();
    began.set_value();
  });
  began.get_future().wait();

  // Keep-alive every 5 s, as the client does between login and the first
  // deal (and never after it). Each player keeps its own phase: a slice of
  // the players every 50 ms, never all of them in one burst, which would
  // stall both loops for every play around it.
  constexpr int kKeepAliveSlices = 100;  // 100 x 50 ms = 5 s
  asio::steady_timer keepAlive(io);
  std::size_t keepAliveSlice = 0;
  std::function<void()> tick = [&] {
    const std::size_t n = players.size();
    const std::size_t from = n * keepAliveSlice / kKeepAliveSlices, to = n * (keepAliveSlice + 1) / kKeepAliveSlices;
    for (std::size_t k = from; k < to; ++k) {
      auto& p = players[k];
      if (p->loggedIn() && !p->closed() && !p->dealt()) p->send(Packet::withCommand(24, static_cast<std::uint8_t>(p->mask())));
    }
    keepAliveSlice = (keepAliveSlice + 1) % kKeepAliveSlices;
    keepAlive.expires_after(std::chrono::milliseconds(5000 / kKeepAliveSlices));
    keepAlive.async_wait([&](const std::error_code& ec) {
      if (!ec) tick();
    });
  };
  asio::post(io, tick);

  // Cuts: a random logged-in connection is closed and its account comes
  // back on a new one. The seat requests run on threads of their own, one
  // per cut, so the loop never waits for the lobby API.
  int cuts = 0;
  std::mt19937 random(12345);
  std::vector<std::thread> reseaters;
  asio::steady_timer cutTimer(io);
  std::function<void()> cut = [&] {
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < players.size(); ++k)
      if (players[k]->loggedIn() && !players[k]->closed()) open.push_back(k);
    if (!open.empty()) {
      const std::size_t k = open[std::uniform_int_distribution<std::size_t>(0, open.size() - 1)(random)];
      players[k]->close();
      ++cuts;
      const int account = accountOf[k];
      reseaters.emplace_back([&, account] {
        httplib::Client http("127.0.0.1", o.apiPort);
        http.set_read_timeout(30);
        seat(http, account, o.ready || o.play);
      });
    }
    cutTimer.expires_after(std::chrono::milliseconds(o.cutMs));
    cutTimer.async_wait([&](const std::error_code& ec) {
      if (!ec) cut();
    });
  };
  if (o.cutMs > 0) asio::post(io, cut);
  std::this_thread::sleep_for(std::chrono::seconds(o.seconds));

  std::promise<int> finished;
  asio::post(io, [&] {
    const ProcessSample after = sampleProcess(o.serverPid);
    const double ownCpu = ownCpuSeconds() - ownCpuAtStart;
    report("after holding", after);
    int open = 0;
    for (auto& p : players) open += p->loggedIn() && !p->closed();
    cutTimer.cancel();
    std::cout << "held " << o.seconds << " s: " << open << " connections still open, " << totals.closed
              << " closed by the server, " << totals.packets << " packets received\n";
    if (o.cutMs > 0)
      std::cout << "cut " << cuts << " connections; logins accepted " << totals.accepted << ", refused "
                << totals.refused << ", seats refused " << seatFailures << "\n";
    if (o.play) {
      // Sorted apart: --relay-out keeps the plays' order (open_loop.sh
      // reads the run's tenths from it).
      auto micros = totals.relayMicros;
      std::sort(micros.begin(), micros.end());
      auto at = [&](double q) { return micros.empty() ? 0.0 : micros[static_cast<std::size_t>(q * (micros.size() - 1))] / 1000.0; };
      std::cout << "rounds: " << totals.settlements / 3 << " (" << static_cast<double>(totals.settlements) / 3 / o.seconds
                << " per second); plays relayed: " << micros.size() << ", relay ms p50 " << at(0.5) << " p99 "
                << at(0.99) << " max " << at(1.0) << "\n";
    }
    if (!o.relayOut.empty()) {
      std::ofstream out(o.relayOut, std::ios::binary);
      out.write(reinterpret_cast<const char*>(totals.relayMicros.data()),
                static_cast<std::streamsize>(totals.relayMicros.size() * sizeof(std::uint32_t)));
    }
    std::cout << "totals: settlements " << totals.settlements << " plays " << totals.relayMicros.size() << "\n";
    // The generator must cost clearly less than the server it measures,
    // else the figures are its own limit.
    std::cout << "load generator cpu while holding: " << 100.0 * ownCpu / o.seconds << "% of one core\n";
    if (o.serverPid > 0) {
      std::cout << "server cpu while holding: " << 100.0 * (after.cpuSeconds - loggedIn.cpuSeconds) / o.seconds
                << "% of one core; while logging in: " << (loggedIn.cpuSeconds - before.cpuSeconds) << " s\n";
      if (o.play && totals.settlements >= 3)
        std::cout << "server cpu per round: " << 1000.0 * (after.cpuSeconds - loggedIn.cpuSeconds) / (totals.settlements / 3.0)
                  << " ms\n";
    }
    for (auto& p : players) p->close();
    // With cuts, logins outnumber accounts; every seat and connection must still have worked.
    const bool whole = o.cutMs > 0 ? seatFailures == 0 && connectFailures == 0
                                   : open == totals.accepted && totals.accepted == o.connections;
    finished.set_value(whole ? 0 : 1);
  });
  const int status = finished.get_future().get();
  work.reset();
  io.stop();
  loop.join();
  for (auto& t : reseaters) t.join();
  return status;
}
