#include "bench/bullet_alloc_counter.hpp"

#include "bench/alloc_counter.hpp"
#include "platform/physics/bullet_memory.hpp"

// Bullet allocates through the physics library's free lists, which count the
// times they go to the heap.
long long bench::bullet_allocations() { return ts::bullet_memory::heap_allocations(); }

long long bench::all_allocations() { return allocations() + bullet_allocations(); }
