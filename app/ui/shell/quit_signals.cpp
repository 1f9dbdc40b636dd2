#include "quit_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace lumograph::ui::QuitSignals {
namespace {

int quitDescriptor = -1;
// The signals taken, set once by the first hold().
sigset_t quitSet;

// Each quit signal whose action is not to ignore it. The kernel queues a blocked signal
// even when it is ignored, so one ignored at start would otherwise quit.
sigset_t signalsToTake() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
        sigaddset(&set, signal);
    }
    return set;
}

// In the child of a fork(): a program this one starts takes the signals as any program
// does. Async-signal-safe.
void unblockInChild() { ::sigprocmask(SIG_UNBLOCK, &quitSet, nullptr); }

}  // namespace

bool hold() {
    if (quitDescriptor < 0) {
        quitSet = signalsToTake();
        quitDescriptor = ::signalfd(-1, &quitSet, SFD_NONBLOCK | SFD_CLOEXEC);
        if (quitDescriptor < 0) return false;
        if (::pthread_atfork(nullptr, nullptr, unblockInChild) != 0) {
            ::close(quitDescriptor);
            quitDescriptor = -1;
            return false;
        }
    }
    return ::pthread_sigmask(SIG_BLOCK, &quitSet, nullptr) == 0;
}

int descriptor() { return quitDescriptor; }

bool take() {
    if (quitDescriptor < 0) return false;
    bool taken = false;
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t read = ::read(quitDescriptor, &info, sizeof info);
        if (read == static_cast<ssize_t>(sizeof info)) {
            taken = true;
            continue;
        }
        if (read < 0 && errno == EINTR) continue;
        return taken;
    }
}

void release() {
    take();
    ::pthread_sigmask(SIG_UNBLOCK, &quitSet, nullptr);
}

}  // namespace lumograph::ui::QuitSignals
