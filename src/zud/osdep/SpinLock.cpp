#include "zud/osdep/SpinLock.h"

#include "zud/osdep/Sleep.h"

namespace ox::zud::osdep {
namespace {

constexpr int32_t kFree = 0;
constexpr int32_t kHeld = 1;
constexpr uint32_t kDefaultCapMs = 100;

}  // namespace

bool SpinLock::tryAcquire() noexcept {
    return word_.compareExchange(kFree, kHeld) == kFree;
}

void SpinLock::acquire() noexcept {
    acquireWithCap(kDefaultCapMs);
}

void SpinLock::acquireWithCap(uint32_t capMs) noexcept {
    uint32_t backOffMs = 0;
    do {
        while (word_.notEquals(kFree)) {
            sleepMilliseconds(backOffMs);
            if (backOffMs < capMs) ++backOffMs;
        }
    } while (!tryAcquire());
}

void SpinLock::release() noexcept {
    word_.compareExchange(kHeld, kFree);
}

}  // namespace ox::zud::osdep
