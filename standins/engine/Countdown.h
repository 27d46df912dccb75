#pragma once

#include <atomic>
#include <cstddef>

namespace kzengine {

/// Picks the n-th of the events that follow, on whichever thread it happens.
class Countdown {
public:
    /// 1 picks the next event, 0 none.
    void start(size_t n) noexcept { left_.store(n); }
    bool isRunning() const noexcept { return left_.load() != 0; }

    /// Counts an event; true for the one picked.
    bool tick() noexcept {
        size_t left = left_.load(std::memory_order_relaxed);
        while (left != 0 && !left_.compare_exchange_weak(left, left - 1)) {
        }
        return left == 1;
    }

private:
    std::atomic<size_t> left_ = 0;
};

}  // namespace kzengine
