#include "process_memory.h"

#include <malloc.h>

namespace lumograph::app::ProcessMemory {

namespace {

// Measured with `lumograph-bench scroll`: fewer arenas make the drawing threads wait on
// each other, more keep more memory.
constexpr int arenas = 4;

}  // namespace

void limitArenas() { mallopt(M_ARENA_MAX, arenas); }

void giveBack() { malloc_trim(0); }

}  // namespace lumograph::app::ProcessMemory
