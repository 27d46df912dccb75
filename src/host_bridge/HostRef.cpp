#include "host_bridge/HostRef.h"

#include "zud/osdep/Mutex.h"

namespace ws::bridge {
namespace {

ox::zud::osdep::Mutex countMutex;

}  // namespace

int32_t changeRefCount(int32_t& count, int32_t change) {
    const ox::zud::osdep::ScopedLock lock(countMutex);
    return count += change;
}

}  // namespace ws::bridge
