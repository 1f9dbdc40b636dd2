#include "quit_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace lumograph::ui::QuitSignals {
namespace {

int quitDescriptor = -1;

sigset_t quitSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

bool hold() {
    const sigset_t set = quitSet();
    if (quitDescriptor < 0) {
        quitDescriptor = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (quitDescriptor < 0) return false;
    }
    return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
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
    const sigset_t set = quitSet();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace lumograph::ui::QuitSignals
