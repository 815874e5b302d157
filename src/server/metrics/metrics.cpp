/*
 * Renders the server's counters, gauges and histograms as Prometheus text, and checks that the
 * account database can be read for the health check. metricsText writes every metric family
 * through header, which emits its HELP and TYPE lines. The samples then follow from single for one
 * value, from a labelled loop, or from histogram, which turns per-bucket counts into cumulative le
 * buckets. The process figures are read from /proc on every call, so each scrape shows the moment
 * its text is built. databaseAnswers opens its own read-only connection and closes it before
 * returning.
 */
#include "server/metrics/metrics.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velmora::server {
namespace {

// Each family starts with these two lines, and the sample lines after them must use the same name.
void header(std::ostringstream& out, const char* name, const char* type, const char* help) {
  out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << ' ' << type << '\n';
}

void single(std::ostringstream& out, const char* name, const char* type, const char* help, double value) {
  header(out, name, type, help);
  out << name << ' ' << value << '\n';
}

void histogram(std::ostringstream& out, const char* name, const char* help, const Histogram& h) {
  header(out, name, "histogram", help);
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < Histogram::kBounds.size(); ++i) {
    cumulative += h.bucket(i);
    out << name << "_bucket{le=\"" << Histogram::kBounds[i] << "\"} " << cumulative << '\n';
  }
  // The overflow bucket sits at index kBounds.size(). Adding it makes +Inf equal to every
  // observation, which matches _count.
  cumulative += h.bucket(Histogram::kBounds.size());
  out << name << "_bucket{le=\"+Inf\"} " << cumulative << '\n';
  out << name << "_sum " << h.sum() << '\n' << name << "_count " << h.count() << '\n';
}

struct ProcessFigures {
  double residentBytes = 0, cpuSeconds = 0, openFds = 0;
};

ProcessFigures processFigures() {
  ProcessFigures figures;
  {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    // The second statm field is resident pages, so it is scaled by the page size: 1000 pages at
    // 4096 bytes give 4096000. An unreadable file leaves 0.
    if (statm >> size >> resident) figures.residentBytes = resident * static_cast<double>(sysconf(_SC_PAGESIZE));
  }
  {
    // Fields 14 and 15 of /proc/self/stat, after the command name in
    // parentheses (which may hold spaces).
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // rfind takes the last ')' so that one inside the command name cannot end the name early.
    // close + 2 skips the ')' and its space, which leaves field 3 first, so n starts at 3.
    const auto close = text.rfind(')');
    if (close != std::string::npos) {
      std::istringstream fields(text.substr(close + 2));
      std::string field;
      double utime = 0, stime = 0;
      for (int n = 3; fields >> field; ++n) {
        if (n == 14) utime = std::atof(field.c_str());
        if (n == 15) {
          stime = std::atof(field.c_str());
          break;
        }
      }
      // utime and stime are in clock ticks: 250 + 50 ticks at 100 per second give 3.0 s. If the
      // line has too few fields, both stay 0.
      figures.cpuSeconds = (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
  }
  // With the error_code overloads, an unreadable directory stops the count instead of throwing.
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++figures.openFds;
  return figures;
}

}  // namespace

// The order of the cases follows the enum, so metricsText can cast its index i to a LoginResult.
// The last return covers any value outside the listed cases.
const char* loginResultName(LoginResult result) {
  switch (result) {
    case LoginResult::Accepted: return "accepted";
    case LoginResult::Watching: return "watching";
    case LoginResult::Reconnected: return "reconnected";
    case LoginResult::WrongCode: return "wrong_code";
    case LoginResult::Refused: return "refused";
    case LoginResult::ReconnectRefused: return "reconnect_refused";
  }
  return "unknown";
}

std::string metricsText(const LoopMetrics& loop, const SharedMetrics& shared, const GaugeSnapshot& gauges,
                        const HttpSnapshot& http) {
  std::ostringstream out;
  // Nine significant digits keep microsecond-scale histogram sums from being rounded to the
  // default six.
  out.precision(9);
  header(out, "velmora_connections", "gauge", "Game connections by state.");
  out << "velmora_connections{state=\"unauthenticated\"} " << gauges.unauthenticated << '\n'
      << "velmora_connections{state=\"playing\"} " << gauges.playing << '\n'
      << "velmora_connections{state=\"watching\"} " << gauges.watching << '\n';
  header(out, "velmora_tables", "gauge", "Open tables by calling protocol.");
  // The map is ordered, so the protocols come out in name order on every scrape.
  for (const auto& [protocol, count] : gauges.tablesByProtocol)
    out << "velmora_tables{protocol=\"" << protocol << "\"} " << count << '\n';
  single(out, "velmora_rounds_settled_total", "counter", "Rounds settled.", static_cast<double>(loop.roundsSettled));
  header(out, "velmora_logins_total", "counter", "Game logins by result.");
  // Every result is written, zeros included, so each labelled series is there from the first
  // scrape.
  for (std::size_t i = 0; i < kLoginResults; ++i)
    out << "velmora_logins_total{result=\"" << loginResultName(static_cast<LoginResult>(i)) << "\"} "
        << loop.logins[i] << '\n';
  // These atomics are loaded one at a time while workers may still count, so the three values need
  // not come from the same instant.
  single(out, "velmora_password_failures_total", "counter",
         "Lobby API requests refused for a wrong account or password.", static_cast<double>(shared.passwordFailures));
  single(out, "velmora_accounts_created_total", "counter", "Accounts created through the lobby API.",
         static_cast<double>(shared.accountsCreated));
  single(out, "velmora_accounts_refused_total", "counter", "Account creations refused by the new-account limits.",
         static_cast<double>(shared.accountsRefused));
  histogram(out, "velmora_relay_seconds", "A play read from its connection to its relay handed to the sockets.",
            loop.relay);
  histogram(out, "velmora_settlement_seconds", "The database transaction of a settlement.", loop.settlement);
  histogram(out, "velmora_bot_decision_seconds", "A bot choosing its play.", loop.botDecision);
  single(out, "velmora_http_requests_total", "counter", "Lobby API requests read whole.",
         static_cast<double>(http.requests));
  single(out, "velmora_http_refused_connections_total", "counter",
         "Lobby API connections closed at once, over the per-address or total cap.",
         static_cast<double>(http.refusedConnections));
  single(out, "velmora_http_too_large_total", "counter", "Lobby API requests refused with 431 or 413.",
         static_cast<double>(http.tooLarge));
  single(out, "velmora_http_timed_out_total", "counter", "Lobby API requests closed at the request deadline.",
         static_cast<double>(http.timedOut));
  single(out, "velmora_http_busy_total", "counter", "Lobby API requests answered 503 with every worker taken.",
         static_cast<double>(http.busy));
  single(out, "velmora_http_connections", "gauge", "Open lobby API connections.", static_cast<double>(http.open));
  // The process figures are read only after the game figures are written, so they describe the
  // moment the text is built.
  const ProcessFigures process = processFigures();
  single(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.", process.residentBytes);
  single(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.",
         process.cpuSeconds);
  single(out, "process_open_fds", "gauge", "Number of open file descriptors.", process.openFds);
  return out.str();
}

// Success means the file opens read-only and a read transaction on the schema table completes
// within the busy timeout.
bool databaseAnswers(const std::string& path) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  if (ok) {
    // Waits up to one second for another connection's lock, so a short write elsewhere does not
    // fail the check with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 1000);
    ok = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT;", nullptr, nullptr, nullptr) ==
         SQLITE_OK;
  }
  // Reached on both paths: sqlite3_open_v2 may return a handle even when it fails, and
  // sqlite3_close accepts null.
  sqlite3_close(db);
  return ok;
}

}  // namespace velmora::server
