#pragma once

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, the terminal closing), taken
// by the main thread alone. One of them that the program was started with ignored (SIGHUP
// under nohup) is left alone and stays ignored.
//
// A signal sent to the process goes to whichever of its threads takes it first: a copy
// resumed after a pause with SIGTERM pending may have a worker take it, and that worker
// may then wait for a processor while the main thread reads a hand-over and confirms it,
// and only afterwards learns of the quit. Held, the signals wait for the main thread in
// the process's pending set, which take() reads: once one was sent, the main thread finds
// it.
//
// A blocked signal stays blocked across fork() and exec(), and Qt hands the caller's mask
// to every program it starts. Once hold() ran, a child made by fork() (QProcess's
// startDetached(), and with it QDesktopServices: a browser, the file manager, a relaunch)
// starts with the signals unblocked. QProcess::start() does not fork through fork() where
// the kernel has pidfds: a QProcess started that way clears its child's mask itself
// (setChildProcessModifier()).
//
// Threads: hold() on the main thread before any other thread starts, so that every thread
// inherits the signals blocked; the rest on the main thread too.
namespace lumograph::ui::QuitSignals {

// Blocks the signals in the calling thread (again, after release()), and opens the
// descriptor they are read from. False when that cannot be opened: then nothing is
// blocked.
bool hold();
// The descriptor that is readable while one of the signals is pending; -1 before hold().
int descriptor();
// Takes every pending quit signal; true when there was one.
bool take();
// From here on the signals end the process as they would any program: those pending are
// dropped (the quit they ask for is under way), and the calling thread takes the next.
void release();

}  // namespace lumograph::ui::QuitSignals
