/*
 * Global operator new and delete are replaced: every scalar and array new counts one allocation,
 * which AllocationCount reads. Memory comes from malloc and goes back to free.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
std::uint64_t g_allocations = 0;  // the benchmarks run on one thread
}

namespace velmora::bench {
std::uint64_t AllocationCount() { return g_allocations; }
}  // namespace velmora::bench

void* operator new(std::size_t size) {
  ++g_allocations;
  // A zero-byte request becomes one byte, so malloc still yields a distinct pointer.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
