#include "process_memory.h"

#include <malloc.h>

namespace lumograph::app::ProcessMemory {

namespace {

// Measured with `lumograph-bench scroll`: fewer arenas make the drawing threads wait on
// each other, more keep more memory.
constexpr int arenas = 4;

// Measured with `lumograph-bench export` on photos of 240 megapixels (repeated exports
// stay at the first one's peak) and on camera photos (no slower): a large picture's rows
// and encoded bytes are mapped, small objects still come from the arenas.
constexpr int mappedFrom = 1 << 20;

}  // namespace

void setUp() {
    mallopt(M_ARENA_MAX, arenas);
    // Setting the size also stops the allocator from raising it.
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
}

void giveBack() { malloc_trim(0); }

}  // namespace lumograph::app::ProcessMemory
