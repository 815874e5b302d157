#include "server/settings.h"

namespace velmora::server {

std::array<std::int64_t, 40> defaultLevelThresholds() {
  // Each level asks for 50 points more than the step before it: 0, 50, 150, 300, ...
  std::array<std::int64_t, 40> thresholds{};
  for (std::int64_t n = 0; n < 40; ++n) thresholds[n] = 25 * n * (n + 1);
  return thresholds;
}

}  // namespace velmora::server
