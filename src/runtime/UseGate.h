#pragma once

#include <atomic>
#include <cstdint>

#include "zud/osdep/Event.h"

namespace ws::runtime {

/// Counts the users of something, so that its owner can turn new ones away and wait for the rest
/// before freeing it. Thread-safe, and takes no lock while it is open.
///
/// The owner learns that the last user is out only from an event which that user sets as its very
/// last step. So the gate may be destroyed as soon as a wait has succeeded.
class UseGate {
public:
    /// False once the gate is closed. Otherwise the caller owes a leave().
    [[nodiscard]] bool tryEnter() noexcept {
        uint32_t state = state_;
        while ((state & kClosed) == 0) {
            if (state_.compare_exchange_weak(state, state + 1)) return true;
        }
        return false;
    }

    void leave() noexcept {
        if (--state_ == kClosed) empty_.set();
    }

    /// For good. False when it was closed already.
    bool close() noexcept {
        const uint32_t before = state_.fetch_or(kClosed);
        if (before == 0) empty_.set();
        return (before & kClosed) == 0;
    }

    /// Waits for the gate to be closed and empty. False when the time is up.
    bool waitUntilEmpty(uint32_t milliseconds) noexcept { return empty_.wait(milliseconds); }

private:
    static constexpr uint32_t kClosed = 0x80000000;

    std::atomic<uint32_t> state_ = 0;  // kClosed, and the number of users
    ox::zud::osdep::Event empty_{/*manualReset=*/true, /*initiallySignalled=*/false};
};

}  // namespace ws::runtime
