#pragma once
// Where Bullet's memory comes from. Bullet frees and allocates small blocks
// in steps that otherwise allocate nothing (a node of the broadphase tree
// each time a body starts or stops moving, for one), so its small blocks are
// kept in free lists and handed out again instead of going back to the heap.
// Bullet is pointed at these from before main in every program that links
// the physics world, so that nothing it allocated elsewhere is freed here.

#include <cstddef>

namespace ts::bullet_memory {

// Bullet's allocation and free, as it calls them.
void* allocate(std::size_t size, int alignment);
void release(void* block);

// Times the heap was asked for memory on Bullet's behalf: each large block,
// and each chunk that small blocks are cut from.
long long heap_allocations();

// Whether Bullet was pointed at these; true in every program that links this
// (asking also makes sure it is linked).
bool installed();

}  // namespace ts::bullet_memory
