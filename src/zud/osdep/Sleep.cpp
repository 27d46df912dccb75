#include "zud/osdep/Sleep.h"

#include <cerrno>
#include <ctime>

namespace ox::zud::osdep {

void sleepMilliseconds(uint32_t milliseconds) noexcept {
    timespec left{};
    left.tv_sec = milliseconds / 1000;
    left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

}  // namespace ox::zud::osdep
