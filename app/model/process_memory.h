#pragma once

// How this program's memory goes back to the system. Pictures are made and freed on many
// threads (thumbnails decoded for the sidebar, pages drawn for the page preview, photos
// loaded by an export): left to itself the C library gives each thread that meets a busy
// allocator an arena of its own, up to eight per processor, and every arena keeps what its
// pictures freed. It also maps a block on its own only from a size that it raises to that
// of the largest such block freed so far (up to 32 MiB): after one large picture, the
// pixel buffers of the next come from the arenas, which they fragment, so that each large
// export or decode takes more than the last and the arenas keep it.
//
// Threads: setUp() once at the program's start, before any other thread; giveBack()
// from any thread.
namespace lumograph::app::ProcessMemory {

// Lets the allocator keep only a few arenas, shared by all threads, and map every block
// of a mebibyte or more on its own, whatever was freed before: such a block goes back to
// the system as soon as it is freed.
void setUp();

// Returns the free memory of every arena to the system, after many pictures went at once
// or large ones were made (an export).
void giveBack();

}  // namespace lumograph::app::ProcessMemory
