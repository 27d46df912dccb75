#include "zud/osdep/Sleep.h"

#include <cerrno>
#include <ctime>

#include "zud/osdep/DeferredCancellation.h"

namespace ox::zud::osdep {

void sleepMilliseconds(uint32_t milliseconds) noexcept {
    timespec left{};
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000;
    const DeferredCancellation deferred;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

}  // namespace ox::zud::osdep
