#pragma once

#include <cstdint>

namespace ox::zud::osdep {

/// Sleeps on the monotonic clock. Signals do not cut it short, and a cancellation of the thread
/// takes effect after it.
void sleepMilliseconds(uint32_t milliseconds) noexcept;

}  // namespace ox::zud::osdep
