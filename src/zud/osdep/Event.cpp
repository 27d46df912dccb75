#include "zud/osdep/Event.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "zud/Noncopyable.h"
#include "zud/osdep/DeferredCancellation.h"

namespace ox::zud::osdep {
namespace {

timespec deadlineAfter(uint32_t milliseconds) {
    constexpr long kNanosecondsPerSecond = 1'000'000'000;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long nanoseconds = deadline.tv_nsec + static_cast<long>(milliseconds % 1000) * 1'000'000;
    deadline.tv_sec += time_t{milliseconds / 1000} + nanoseconds / kNanosecondsPerSecond;
    deadline.tv_nsec = nanoseconds % kNanosecondsPerSecond;
    return deadline;
}

}  // namespace

struct Event::State : private Noncopyable {
    State(bool manual, bool initiallySignalled)
        : manualReset(manual), signalled(initiallySignalled) {
        pthread_condattr_t attributes;
        pthread_condattr_init(&attributes);
        pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
        pthread_cond_init(&condition, &attributes);
        pthread_condattr_destroy(&attributes);
    }
    ~State() { pthread_cond_destroy(&condition); }

    /// What a wait does at its end, with the mutex held.
    bool take() {
        const bool wasSignalled = signalled;
        if (!manualReset) signalled = false;
        return wasSignalled;
    }

    pthread_cond_t condition{};
    std::mutex mutex;
    const bool manualReset;
    bool signalled;  // guarded by mutex
};

Event::Event(bool manualReset, bool initiallySignalled)
    : state_(std::make_unique<State>(manualReset, initiallySignalled)) {}

Event::~Event() = default;

// Signals under the mutex, so that a waiter may destroy the event as soon as its wait returns.
void Event::set() noexcept {
    const std::lock_guard lock(state_->mutex);
    state_->signalled = true;
    if (state_->manualReset) {
        pthread_cond_broadcast(&state_->condition);
    } else {
        pthread_cond_signal(&state_->condition);
    }
}

void Event::reset() noexcept {
    const std::lock_guard lock(state_->mutex);
    state_->signalled = false;
}

bool Event::wait(uint32_t milliseconds) noexcept {
    if (milliseconds == 0) return tryWait();
    if (milliseconds == kInfinite) {
        waitInfinite();
        return true;
    }
    const timespec deadline = deadlineAfter(milliseconds);
    const DeferredCancellation deferred;
    const std::lock_guard lock(state_->mutex);
    int result = 0;
    while (!state_->signalled && result != ETIMEDOUT) {
        result =
            pthread_cond_timedwait(&state_->condition, state_->mutex.native_handle(), &deadline);
    }
    return state_->take();
}

bool Event::tryWait() noexcept {
    const std::lock_guard lock(state_->mutex);
    return state_->take();
}

void Event::waitInfinite() noexcept {
    const DeferredCancellation deferred;
    const std::lock_guard lock(state_->mutex);
    while (!state_->signalled) pthread_cond_wait(&state_->condition, state_->mutex.native_handle());
    state_->take();
}

bool Event::isSet() const noexcept {
    const std::lock_guard lock(state_->mutex);
    return state_->signalled;
}

void Event::consume() noexcept {
    tryWait();
}

}  // namespace ox::zud::osdep
