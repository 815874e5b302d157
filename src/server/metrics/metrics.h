// What the server counts for its metrics endpoint (--metrics HOST:PORT):
// plain integers and fixed histograms touched on the event loop only, so
// that counting costs a few additions and never an allocation or a lock;
// atomics for what the HTTP workers count. A scrape copies them on the
// loop and writes the Prometheus text on a worker.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace velmora::server {

// Cumulative buckets in seconds, from 10 us to 5 s, and +Inf.
class Histogram {
 public:
  static constexpr std::array<double, 18> kBounds = {1e-5,   2.5e-5, 5e-5,  1e-4,  2.5e-4, 5e-4,
                                                     1e-3,   2.5e-3, 5e-3,  0.01,  0.025,  0.05,
                                                     0.1,    0.25,   0.5,   1.0,   2.5,    5.0};
  void observe(std::chrono::nanoseconds took) {
    const double seconds = static_cast<double>(took.count()) * 1e-9;
    std::size_t i = 0;
    while (i < kBounds.size() && seconds > kBounds[i]) ++i;
    ++buckets_[i];
    ++count_;
    sum_ += seconds;
  }
  std::uint64_t count() const { return count_; }
  double sum() const { return sum_; }
  // Observations in bucket i alone (not cumulative); i == kBounds.size() is +Inf.
  std::uint64_t bucket(std::size_t i) const { return buckets_[i]; }

 private:
  std::array<std::uint64_t, kBounds.size() + 1> buckets_{};
  std::uint64_t count_ = 0;
  double sum_ = 0;
};

enum class LoginResult : std::uint8_t { Accepted, Watching, Reconnected, WrongCode, Refused, ReconnectRefused };
inline constexpr std::size_t kLoginResults = 6;
const char* loginResultName(LoginResult result);

// Counted on the event loop.
struct LoopMetrics {
  std::uint64_t roundsSettled = 0;
  std::array<std::uint64_t, kLoginResults> logins{};
  Histogram relay;        // a play read to its relay handed to the sockets
  Histogram settlement;   // the settlement's database transaction
  Histogram botDecision;  // a bot choosing its play
  void login(LoginResult result) { ++logins[static_cast<std::size_t>(result)]; }
};

// Counted on the HTTP workers.
struct SharedMetrics {
  std::atomic<std::uint64_t> passwordFailures{0};
  std::atomic<std::uint64_t> accountsCreated{0};
  std::atomic<std::uint64_t> accountsRefused{0};
};

// The gauges, read on the loop at the moment of a scrape.
struct GaugeSnapshot {
  std::uint64_t unauthenticated = 0, playing = 0, watching = 0;
  std::map<std::string, std::uint64_t> tablesByProtocol;
};

// The HTTP layer's own counts, and the process's, at the moment of a scrape.
struct HttpSnapshot {
  std::uint64_t requests = 0, refusedConnections = 0, tooLarge = 0, timedOut = 0, busy = 0;
  std::int64_t open = 0;
};

// The Prometheus text (format 0.0.4) of everything above and of the
// process (resident memory, CPU seconds, open descriptors, from /proc).
std::string metricsText(const LoopMetrics& loop, const SharedMetrics& shared, const GaugeSnapshot& gauges,
                        const HttpSnapshot& http);

// True when a fresh connection can open the database file and read in a
// transaction: what /healthz asks of the store besides the loop.
bool databaseAnswers(const std::string& path);

}  // namespace velmora::server
