#include "zud/osdep/ReadWriteLock.h"

// Each side raises its own count and then looks at the other's, so at least one of them sees the
// other; when both do, the reader gives way.

namespace ox::zud::osdep {

void ReadWriteLock::readLock() noexcept {
    while (!tryReadLock()) {
        const ScopedLock waitForWriter(writerMutex_);
    }
}

bool ReadWriteLock::tryReadLock() noexcept {
    readers_.increment();
    if (writers_.equals(0)) return true;
    readUnlock();
    return false;
}

void ReadWriteLock::readUnlock() noexcept {
    if (readers_.decrement() == 0 && writers_.isGreaterThan(0)) drained_.set();
}

void ReadWriteLock::writeLock() noexcept {
    writerMutex_.lock();
    writers_.increment();
    while (readers_.notEquals(0)) drained_.waitInfinite();
}

bool ReadWriteLock::tryWriteLock() noexcept {
    if (!writerMutex_.tryLock()) return false;
    writers_.increment();
    if (readers_.equals(0)) return true;
    writeUnlock();
    return false;
}

void ReadWriteLock::writeUnlock() noexcept {
    writers_.decrement();
    writerMutex_.unlock();
}

bool ReadWriteLock::isWriteLockedByCurrentThread() const noexcept {
    return writerMutex_.isOwnedByCurrentThread();
}

}  // namespace ox::zud::osdep
