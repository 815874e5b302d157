// velmora-arena: duplicate matches between two bot policies.
//
//   velmora-arena [--deals N] [--seed S] [--wild C] [--a ours|greedy] [--b ours|greedy]
//
// Prints the landlord's and the farmers' win rates for each way round, A's
// points per deal with a 95 % confidence interval, and the decision time of
// the policy "ours".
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

int Usage() {
  std::fprintf(stderr, "usage: velmora-arena [--deals N] [--seed S] [--wild 0..4] [--a ours|greedy] [--b ours|greedy]\n");
  return 2;
}

double Percent(int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; }

}  // namespace

int main(int argc, char** argv) {
  MatchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help") return Usage(), 0;
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    bool ok = true;
    char* end = nullptr;
    if (flag == "--deals") options.deals = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (flag == "--seed") options.seed = std::strtoull(value.c_str(), &end, 10);
    else if (flag == "--wild") options.wildCards = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (flag == "--a") options.a = PolicyNamed(value, ok);
    else if (flag == "--b") options.b = PolicyNamed(value, ok);
    else return Usage();
    if (!ok || (end != nullptr && *end != '\0') || options.deals < 1 || options.wildCards < 0 || options.wildCards > 4) {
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
  var /= std::max<double>(1.0, static_cast<double>(r.aPointsPerDeal.size()) - 1.0);
  const double half = 1.96 * std::sqrt(var / static_cast<double>(r.aPointsPerDeal.size()));
  std::printf("  A's points per deal (six games, base 1): %+.3f +- %.3f (95 %% confidence)\n", mean, half);
  if (!r.decisionMicros.empty()) {
    std::vector<double>& t = r.decisionMicros;
    std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
    const double median = t[t.size() / 2];
    const double most = *std::max_element(t.begin(), t.end());
    std::printf("  ours: %zu decisions, processor time median %.1f us, max %.2f ms (wall clock max %.2f ms)\n",
                t.size(), median, most / 1000.0, r.longestWallMicros / 1000.0);
    std::printf("  slowest decision: %s\n", r.slowest.c_str());
  }
  if (r.refused > 0 || r.longGames > 0) {
    std::printf("  WARNING: %d plays refused by the judge, %d games unfinished\n", r.refused, r.longGames);
    return 1;
  }
  return 0;
}
