#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physics/bullet_memory.hpp"

namespace ts {
namespace {

TEST(BulletMemory, BlocksOfEverySizeAndAlignmentHoldTheirBytes) {
    struct Block {
        void* at;
        std::size_t size;
        int alignment;
    };
    std::vector<Block> blocks;
    for (int alignment : {4, 16, 64})
        for (std::size_t size : {0, 1, 15, 16, 17, 56, 255, 256, 257, 4000})
            for (int copy = 0; copy < 3; ++copy)
                blocks.push_back({bullet_memory::allocate(size, alignment), size, alignment});
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        ASSERT_NE(b.at, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % static_cast<std::uintptr_t>(b.alignment), 0u)
            << b.size << " bytes aligned to " << b.alignment;
        std::memset(b.at, static_cast<int>(i & 0xff), b.size);
    }
    // No block overlaps another or its header: each still holds its own byte.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < blocks[i].size; ++k)
            ASSERT_EQ(static_cast<unsigned char*>(blocks[i].at)[k], i & 0xff) << "block " << i << " byte " << k;
    for (const Block& b : blocks) bullet_memory::release(b.at);
    bullet_memory::release(nullptr);
}

// Bullet's own allocation goes through the free lists: a freed node is
// handed out again without asking the heap.
TEST(BulletMemory, BulletsSmallBlocksAreReusedWithoutTheHeap) {
    ASSERT_TRUE(bullet_memory::installed());
    // Until the free lists run dry and the heap is asked, however many
    // blocks earlier tests left in them.
    std::vector<void*> nodes;
    const long long start = bullet_memory::heap_allocations();
    while (bullet_memory::heap_allocations() == start && nodes.size() < 1000000) nodes.push_back(btAlignedAlloc(56, 16));
    ASSERT_GT(bullet_memory::heap_allocations(), start);
    for (void* n : nodes) btAlignedFree(n);
    const long long before_second = bullet_memory::heap_allocations();
    for (void*& n : nodes) n = btAlignedAlloc(56, 16);
    EXPECT_EQ(bullet_memory::heap_allocations(), before_second);
    for (void* n : nodes) btAlignedFree(n);
    // Large blocks go to the heap every time.
    void* big = btAlignedAlloc(100000, 16);
    EXPECT_EQ(bullet_memory::heap_allocations(), before_second + 1);
    btAlignedFree(big);
}

// The header in front of a block keeps its start pointer clear of its size
// class whatever a pointer's width: 4 bytes stands for wasm32, where a layout
// made by offsets from the block put the two on top of each other.
template <class Pointer>
constexpr bool header_fits() {
    using H = bullet_memory::BlockHeaderOf<Pointer>;
    return sizeof(H) == bullet_memory::header_bytes && alignof(H) == bullet_memory::header_bytes &&
           offsetof(H, start) + sizeof(Pointer) <= offsetof(H, size_class) &&
           offsetof(H, size_class) + sizeof(std::int64_t) <= sizeof(H);
}
static_assert(header_fits<std::uint32_t>(), "32-bit pointers");
static_assert(header_fits<std::uint64_t>(), "64-bit pointers");
static_assert(header_fits<void*>(), "this machine's pointers");

}  // namespace
}  // namespace ts
