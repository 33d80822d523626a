/*
 * Serves Bullet's memory requests from per-size free lists, and passes big or strongly aligned
 * ones to the heap. Each block has a header in front that names its size class, which is how
 * release knows where it goes without being told a size. Freed small blocks return to their
 * class's list, not to the heap, so a steady load stops allocating. One mutex guards the lists and
 * chunks.
 */
#include "platform/physics/bullet_memory.hpp"

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace ts::bullet_memory {

namespace {

constexpr std::size_t header = header_bytes;
static_assert(sizeof(BlockHeader) == header && alignof(BlockHeader) == header);
constexpr std::size_t grain = 16;
constexpr std::int64_t classes = 16;  // small blocks hold up to 256 bytes
constexpr std::int64_t large = -1;
constexpr std::size_t chunk_bytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    char* next = nullptr;  // the part not yet cut into blocks
    char* end = nullptr;
};

// Plain data, so that it outlives every static Bullet object at exit.
constinit std::mutex g_mutex;
constinit FreeBlock* g_free[classes] = {};
constinit Chunk g_chunks[classes] = {};
constinit std::atomic<long long> g_heap_allocations{0};

BlockHeader& header_of(void* block) { return static_cast<BlockHeader*>(block)[-1]; }

void* allocate_large(std::size_t size, std::size_t asked) {
    // The header in front needs its own alignment too, whatever the heap's is (8 on wasm32).
    const std::size_t alignment = asked > header ? asked : header;
    g_heap_allocations.fetch_add(1, std::memory_order_relaxed);
    void* start = std::malloc(size + header + alignment);
    if (!start) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(start) + header;
    // Rounds up to the alignment: 1010 with 64 gives 1024. That skips at most alignment - 1 bytes,
    // which the extra alignment in the malloc covers.
    void* block = reinterpret_cast<void*>((first + alignment - 1) / alignment * alignment);
    header_of(block).size_class = large;
    header_of(block).start = start;
    return block;
}

void* allocate_small(std::int64_t c) {
    const std::lock_guard lock(g_mutex);
    // A reused block still has its size class, since the list link is written into the block and
    // not its header.
    if (FreeBlock* b = g_free[c]) {
        g_free[c] = b->next;
        return b;
    }
    const std::size_t stride = header + static_cast<std::size_t>(c + 1) * grain;
    Chunk& chunk = g_chunks[c];
    // Also true for a class not used before, whose two pointers are null.
    if (chunk.end - chunk.next < static_cast<std::ptrdiff_t>(stride)) {
        // Cut as blocks are needed, so untouched pages stay out of memory.
        g_heap_allocations.fetch_add(1, std::memory_order_relaxed);
        void* fresh = std::aligned_alloc(grain, chunk_bytes);
        if (!fresh) return nullptr;
        chunk.next = static_cast<char*>(fresh);
        chunk.end = chunk.next + chunk_bytes;
    }
    void* block = chunk.next + header;
    chunk.next += stride;
    header_of(block).size_class = c;
    return block;
}

}  // namespace

void* allocate(std::size_t size, int alignment) {
    const std::size_t align = alignment > 0 ? static_cast<std::size_t>(alignment) : grain;
    // 40 bytes make 3 units, so class 2 with 48-byte blocks; 257 bytes make 17 and go to the heap.
    // Size 0 still gets one unit, room for the link.
    const std::size_t units = size == 0 ? 1 : (size + grain - 1) / grain;
    if (align > grain || units > static_cast<std::size_t>(classes)) return allocate_large(size, align);
    return allocate_small(static_cast<std::int64_t>(units) - 1);
}

void release(void* block) {
    if (!block) return;
    const std::int64_t c = header_of(block).size_class;
    if (c == large) {
        // The heap must get back the pointer malloc gave, not the aligned one.
        std::free(header_of(block).start);
        return;
    }
    const std::lock_guard lock(g_mutex);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = g_free[c];
    g_free[c] = b;
}

long long heap_allocations() { return g_heap_allocations.load(std::memory_order_relaxed); }

namespace {

void* bullet_allocate(std::size_t size, int alignment) {
    // allocate reports failure as null; Bullet gets an exception instead.
    void* block = allocate(size, alignment);
    if (!block) throw std::bad_alloc();
    return block;
}

// Runs during static initialisation. Both hooks go in together, because release reads a header
// that only allocate writes.
const bool g_installed = [] {
    btAlignedAllocSetCustomAligned(bullet_allocate, release);
    return true;
}();

}  // namespace

bool installed() { return g_installed; }

}  // namespace ts::bullet_memory
