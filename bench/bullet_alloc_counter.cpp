#include "bench/bullet_alloc_counter.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>

#include "bench/alloc_counter.hpp"

namespace {

std::atomic<long long> g_bullet_allocations{0};

void* counted_alloc(size_t n) {
    g_bullet_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}

const bool g_hooked = [] {
    btAlignedAllocSetCustom(counted_alloc, std::free);
    return true;
}();

}  // namespace

long long bench::bullet_allocations() {
    (void)g_hooked;
    return g_bullet_allocations.load(std::memory_order_relaxed);
}

long long bench::all_allocations() { return allocations() + bullet_allocations(); }
