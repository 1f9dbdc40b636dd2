#include "process_memory.h"

#include <malloc.h>

namespace lumograph::app::ProcessMemory {

namespace {

// Measured with `lumograph-bench scroll`: fewer arenas make the drawing threads wait on
// each other, more keep more memory.
constexpr int arenas = 4;

// Measured with `lumograph-bench export`: three exports in a row of three photos of 240
// megapixels at full resolution peak at 0.83 to 0.85 GiB (left to the C library, 0.97 to
// 1.05 GiB, the later exports higher), and on camera photos the export is no slower. The
// pixels and encoded bytes of large pictures are mapped; small objects still come from
// the arenas.
constexpr int mappedFrom = 1 << 20;

}  // namespace

void setUp() {
    mallopt(M_ARENA_MAX, arenas);
    // Setting the size also stops the allocator from raising it.
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
}

void giveBack() { malloc_trim(0); }

}  // namespace lumograph::app::ProcessMemory
