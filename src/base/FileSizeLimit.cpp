#include "base/FileSizeLimit.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace {

sigset_t FileSizeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}

} // namespace

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimitFailsWrites::FileSizeLimitFailsWrites() {
    const sigset_t signal = FileSizeSignal();
    pthread_sigmask(SIG_BLOCK, &signal, &previous_);
    sigset_t pending;
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
}

FileSizeLimitFailsWrites::~FileSizeLimitFailsWrites() {
    const int error = errno; // what the caller's failed write left
    const sigset_t signal = FileSizeSignal();
    if (!wasPending_ && sigismember(&previous_, SIGXFSZ) != 1) {
        // A blocked signal is kept once, however often it was raised; take it until none is left.
        const timespec now{};
        int taken = 0;
        do {
            taken = sigtimedwait(&signal, nullptr, &now);
        } while (taken == SIGXFSZ || (taken < 0 && errno == EINTR));
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
}
