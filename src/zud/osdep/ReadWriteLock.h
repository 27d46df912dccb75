#pragma once

#include "zud/Noncopyable.h"
#include "zud/osdep/AtomicInt.h"
#include "zud/osdep/Event.h"
#include "zud/osdep/Mutex.h"

namespace ox::zud::osdep {

/// A reader/writer lock that prefers writers. A reader that meets no writer takes no mutex.
///
/// The holder of the write lock must not take the read lock, and a reader must not take the read
/// lock again: a writer that arrives in between would block it for good.
class ReadWriteLock {
public:
    void readLock() noexcept;
    bool tryReadLock() noexcept;
    void readUnlock() noexcept;

    void writeLock() noexcept;
    bool tryWriteLock() noexcept;
    void writeUnlock() noexcept;

    bool isWriteLockedByCurrentThread() const noexcept;

private:
    Event drained_{/*manualReset=*/false, /*initiallySignalled=*/false};  // by the last reader out
    AtomicInt readers_;  // inside or trying to enter
    Mutex writerMutex_;  // held for as long as the write lock
    AtomicInt writers_;  // changed only under writerMutex_
};

class [[nodiscard]] ScopedReadLock : private Noncopyable {
public:
    explicit ScopedReadLock(ReadWriteLock& lock) noexcept : lock_(lock) { lock_.readLock(); }
    ~ScopedReadLock() { lock_.readUnlock(); }

private:
    ReadWriteLock& lock_;
};

class [[nodiscard]] ScopedWriteLock : private Noncopyable {
public:
    explicit ScopedWriteLock(ReadWriteLock& lock) noexcept : lock_(lock) { lock_.writeLock(); }
    ~ScopedWriteLock() { lock_.writeUnlock(); }

private:
    ReadWriteLock& lock_;
};

}  // namespace ox::zud::osdep
