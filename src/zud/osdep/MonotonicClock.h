#pragma once

#include <cstdint>
#include <ctime>

namespace ox::zud::osdep {

/// Time since some point in the past, which setting the wall clock does not change.
struct MonotonicClock {
    static constexpr uint64_t kTicksPerSecond = 1'000'000'000;

    /// 0 when the clock cannot be read.
    static uint64_t now() noexcept {
        timespec time{};
        if (clock_gettime(CLOCK_MONOTONIC, &time) != 0) return 0;
        return time.tv_sec * kTicksPerSecond + time.tv_nsec;
    }
};

}  // namespace ox::zud::osdep
