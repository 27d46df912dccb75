#pragma once

#include <cstdint>

#include "zud/Noncopyable.h"
#include "zud/osdep/AtomicInt.h"

namespace ox::zud::osdep {

/// A one-word lock for very short sections, usable before any constructor has run. A waiter sleeps
/// a little longer after each attempt, so it does not starve the holder on a single core.
class SpinLock {
public:
    bool tryAcquire() noexcept;
    void acquire() noexcept;
    /// `capMs` bounds the sleep between two attempts.
    void acquireWithCap(uint32_t capMs) noexcept;
    void release() noexcept;

private:
    AtomicInt word_;
};

class [[nodiscard]] SpinLockHolder : private Noncopyable {
public:
    explicit SpinLockHolder(SpinLock& lock) noexcept : lock_(&lock) { lock_->acquire(); }
    ~SpinLockHolder() { lock_->release(); }

private:
    SpinLock* lock_;
};

}  // namespace ox::zud::osdep
