// Counts heap allocations in this process, so a benchmark can report how many
// one iteration makes.
#pragma once

#include <cstdint>

namespace velmora::bench {
std::uint64_t AllocationCount();
}
