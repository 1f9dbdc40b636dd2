#pragma once

// How this program's memory goes back to the system. Pictures are made and freed on many
// threads (thumbnails decoded for the sidebar, pages drawn for the page preview): left to
// itself the C library gives each thread that meets a busy allocator an arena of its own,
// up to eight per processor, and every arena keeps what its pictures freed.
//
// Threads: limitArenas() once at the program's start, before any other thread; giveBack()
// from any thread.
namespace lumograph::app::ProcessMemory {

// Lets the allocator keep only a few arenas, shared by all threads.
void limitArenas();

// Returns the free memory of every arena to the system, after many pictures went at once.
void giveBack();

}  // namespace lumograph::app::ProcessMemory
