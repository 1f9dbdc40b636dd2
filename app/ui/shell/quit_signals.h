#pragma once

// SIGTERM and SIGINT (a logout, Ctrl+C in a terminal), taken by the main thread alone.
//
// A signal sent to the process goes to whichever of its threads takes it first: a copy
// resumed after a pause with SIGTERM pending may have a worker take it, and that worker
// may then wait for a processor while the main thread reads a hand-over and confirms it,
// and only afterwards learns of the quit. Held, the two signals wait for the main thread
// in the process's pending set, which take() reads: once one was sent, the main thread
// finds it.
//
// Threads: hold() on the main thread before any other thread starts, so that every thread
// inherits the two signals blocked; the rest on the main thread too. A program started
// through QProcess (a browser, the file manager, a relaunch) starts with them unblocked:
// QProcess clears a child's signal mask.
namespace lumograph::ui::QuitSignals {

// Blocks the two signals in the calling thread (again, after release()), and opens the
// descriptor they are read from. False when that cannot be opened: then nothing is
// blocked.
bool hold();
// The descriptor that is readable while one of the signals is pending; -1 before hold().
int descriptor();
// Takes every pending quit signal; true when there was one.
bool take();
// From here on the two signals end the process as they would any program: those pending
// are dropped (the quit they ask for is under way), and the calling thread takes the next.
void release();

}  // namespace lumograph::ui::QuitSignals
