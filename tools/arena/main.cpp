// velmora-arena: duplicate matches between two bot policies.
//
//   velmora-arena [--deals N] [--seed S] [--wild C] [--threads T] [--a LEVEL] [--b LEVEL]
//
// LEVEL is easy, normal (also "ours"), hard or greedy. Prints the landlord's
// and the farmers' win rates for each way round, A's points per deal with a
// 95 % confidence interval, and each bot's decision times.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "match.h"

using velmora::arena::MatchOptions;
using velmora::arena::MatchResult;
using velmora::arena::NameOf;
using velmora::arena::PolicyNamed;

namespace {

// Prints the flags to stderr and returns exit status 2, which main passes straight out on any bad
// argument.
int Usage() {
  std::fprintf(stderr,
               "usage: velmora-arena [--deals N] [--seed S] [--wild 0..4] [--threads T]\n"
               "                     [--a easy|normal|hard|greedy] [--b easy|normal|hard|greedy]\n"
               "  (\"ours\" is another name for normal)\n");
  return 2;
}

// Guards an empty count: no games gives 0 % rather than a division by zero.
double Percent(int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; }

}  // namespace

int main(int argc, char** argv) {
  MatchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // The comma operator prints usage and then returns 0, so --help is the only usage path that
    // succeeds.
    if (flag == "--help") return Usage(), 0;
    // Every flag takes a value, so a flag in last place is a usage error.
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    bool ok = true;
    // Reset for each flag. --a and --b leave it null, so only the numeric flags are checked for
    // trailing characters.
    char* end = nullptr;
    if (flag == "--deals") options.deals = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (flag == "--seed") options.seed = std::strtoull(value.c_str(), &end, 10);
    else if (flag == "--wild") options.wildCards = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (flag == "--threads") options.threads = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (flag == "--a") options.a = PolicyNamed(value, ok);
    else if (flag == "--b") options.b = PolicyNamed(value, ok);
    else return Usage();
    // The ranges are checked after every flag against all options, including defaults not yet
    // overridden.
    if (!ok || (end != nullptr && *end != '\0') || options.deals < 1 || options.wildCards < 0 || options.wildCards > 4 ||
        options.threads < 1 || options.threads > 64) {
      return Usage();
    }
  }

  MatchResult r = velmora::arena::PlayMatch(options);
  const char* a = NameOf(options.a);
  const char* b = NameOf(options.b);
  std::printf("velmora-arena: %d deals x 6 games, %d wild cards, seed %llu; A = %s, B = %s\n", r.deals,
              options.wildCards, static_cast<unsigned long long>(options.seed), a, b);
  std::printf("  A (%s) as landlord vs B (%s) farmers: landlord wins %.1f %%, farmers win %.1f %% (%d games)\n", a, b,
              Percent(r.aLandlordWins, r.aLandlordGames), 100.0 - Percent(r.aLandlordWins, r.aLandlordGames),
              r.aLandlordGames);
  std::printf("  B (%s) as landlord vs A (%s) farmers: landlord wins %.1f %%, farmers win %.1f %% (%d games)\n", b, a,
              Percent(r.bLandlordWins, r.bLandlordGames), 100.0 - Percent(r.bLandlordWins, r.bLandlordGames),
              r.bLandlordGames);
  double mean = 0;
  for (double p : r.aPointsPerDeal) mean += p;
  mean /= static_cast<double>(r.aPointsPerDeal.size());
  double var = 0;
  for (double p : r.aPointsPerDeal) var += (p - mean) * (p - mean);
  // Sample variance divides by n - 1, held at no less than 1 so a single deal does not divide by
  // zero.
  var /= std::max<double>(1.0, static_cast<double>(r.aPointsPerDeal.size()) - 1.0);
  // Half-width of a normal 95 % interval: for points 1, -1, 1, 1 the mean is 0.5, the variance 3/3
  // = 1 and the half-width 1.96 * sqrt(1/4) = 0.98.
  const double half = 1.96 * std::sqrt(var / static_cast<double>(r.aPointsPerDeal.size()));
  std::printf("  A's points per deal (six games, base 1): %+.3f +- %.3f (95 %% confidence)\n", mean, half);
  auto timing = [](const char* side, const char* name, MatchResult::Timing& t) {
    if (t.decisionMicros.empty()) return;
    auto& v = t.decisionMicros;
    // nth_element reorders the samples in place, which is why the lambda takes the timing by
    // non-const reference. For an even count the upper middle is taken as the median.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    const double median = v[v.size() / 2];
    const double most = *std::max_element(v.begin(), v.end());
    std::printf("  %s (%s): %zu decisions, processor time median %.1f us, max %.2f ms (wall clock max %.2f ms)\n", side,
                name, v.size(), median, most / 1000.0, t.longestWallMicros / 1000.0);
    std::printf("  %s slowest decision: %s\n", side, t.slowest.c_str());
  };
  timing("A", a, r.aTiming);
  timing("B", b, r.bTiming);
  // Results are still printed, but any refused play or unfinished game makes the exit status 1.
  if (r.refused > 0 || r.longGames > 0) {
    std::printf("  WARNING: %d plays refused by the judge, %d games unfinished\n", r.refused, r.longGames);
    return 1;
  }
  return 0;
}
