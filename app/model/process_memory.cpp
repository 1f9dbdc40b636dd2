#include "process_memory.h"

#include <malloc.h>

namespace lumograph::app::ProcessMemory {

namespace {

// Measured with `lumograph-bench scroll`: fewer arenas make the drawing threads wait on
// each other, more keep more memory.
constexpr int arenas = 4;

// Measured with `lumograph-bench export`: on photos of 240 megapixels the next exports
// peak no higher than the first (left to the C library, up to a fifth higher, over a
// gibibyte), and on camera photos the export is no slower. The pixels and encoded bytes
// of large pictures are mapped; small objects still come from the arenas.
constexpr int mappedFrom = 1 << 20;

}  // namespace

void setUp() {
    mallopt(M_ARENA_MAX, arenas);
    // Setting the size also stops the allocator from raising it.
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
}

void giveBack() { malloc_trim(0); }

}  // namespace lumograph::app::ProcessMemory
