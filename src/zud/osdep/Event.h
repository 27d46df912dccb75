#pragma once

#include <cstdint>
#include <memory>

namespace ox::zud::osdep {

/// A flag that threads can wait for. Thread-safe; only its constructor allocates or throws.
///
/// A manual-reset event releases every waiter and stays set until reset(). An auto-reset event is
/// cleared by the one wait that sees it set.
class Event {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;

    Event(bool manualReset, bool initiallySignalled);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() noexcept;
    void reset() noexcept;

    /// Returns false when the time, measured on the monotonic clock, is up. 0 only looks, and
    /// kInfinite sets no limit. No wait is a cancellation point: a cancellation of the waiting
    /// thread takes effect after it.
    bool wait(uint32_t milliseconds) noexcept;
    bool tryWait() noexcept;
    void waitInfinite() noexcept;

    /// Looks without clearing.
    bool isSet() const noexcept;
    /// Clears an auto-reset event and leaves a manual-reset one alone.
    void consume() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace ox::zud::osdep
