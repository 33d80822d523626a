#pragma once
// Where Bullet's memory comes from. Bullet frees and allocates small blocks
// in steps that otherwise allocate nothing (a node of the broadphase tree
// each time a body starts or stops moving, for one), so its small blocks are
// kept in free lists and handed out again instead of going back to the heap.
// Bullet is pointed at these from before main in every program that links
// the physics world, so that nothing it allocated elsewhere is freed here.

#include <cstddef>
#include <cstdint>

namespace ts::bullet_memory {

// The bytes in front of every block: its size class, or `large` and where
// the heap's own block starts. Laid out by field rather than by offsets from
// the block, which only hold where a pointer is 8 bytes (on wasm32 the start
// would overwrite the class). A template so that a test can check the layout
// of a 4-byte pointer on any machine.
template <class Pointer>
struct alignas(16) BlockHeaderOf {
    Pointer start;
    std::int64_t size_class;
};
using BlockHeader = BlockHeaderOf<void*>;
inline constexpr std::size_t header_bytes = 16;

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
