/*
 * Turns SIGINT and SIGTERM into a flag that can be polled or waited for. Both signals are blocked
 * and a watcher thread takes them with sigwait. Threads inherit the mask when they start, so this
 * object must be constructed before the others.
 */
#include "web_server/StopSignals.h"

#include <pthread.h>

#include <cstdio>

namespace wshost {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

StopSignals::~StopSignals() {
    {
        const std::lock_guard lock(mutex_);
        // Set before the signal is sent, so that the watcher returns instead of taking it for a
        // request to stop.
        closing_ = true;
    }
    // Blocked in every thread, so it ends no thread: the watcher's sigwait takes it.
    pthread_kill(watcher_.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    watcher_.join();
}

bool StopSignals::requested() {
    const std::lock_guard lock(mutex_);
    return requested_;
}

void StopSignals::waitUntilRequested() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return requested_; });
}

void StopSignals::watch() {
    for (;;) {
        int received = 0;
        sigwait(&signals_, &received);
        std::unique_lock lock(mutex_);
        if (closing_) return;
        // A second signal gets its default action back and is raised again, which ends the process
        // even if the shutdown hangs.
        if (requested_) {
            lock.unlock();
            signal(received, SIG_DFL);
            pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
            raise(received);
            return;
        }
        requested_ = true;
        std::puts("Shutting down. After a VAV service, releasing the runtime takes 7 seconds.");
        changed_.notify_all();
    }
}

}  // namespace wshost
