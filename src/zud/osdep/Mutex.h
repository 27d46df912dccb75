#pragma once

#include <memory>

#include "zud/Memory.h"
#include "zud/Noncopyable.h"

namespace ox::zud::osdep {

class MutexImpl;

/// A recursive mutex, with priority inheritance on a real-time kernel. Only its constructor
/// allocates or throws.
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() noexcept;
    bool tryLock() noexcept;

    /// Does nothing on a thread that does not hold the mutex.
    void unlock() noexcept;

    bool isOwnedByCurrentThread() const noexcept;

private:
    std::unique_ptr<MutexImpl> impl_;
};

/// A Mutex that keeps a name for whoever looks at it in a debugger.
class NamedMutex : public Mutex {
public:
    /// Copies the name, which may be null.
    explicit NamedMutex(const char* name);

    const char* getName() const noexcept { return name_.get(); }

private:
    MemoryPtr<char> name_;
};

/// Holds a Mutex for as long as it lives.
class [[nodiscard]] ScopedLock : private Noncopyable {
public:
    explicit ScopedLock(Mutex& mutex) noexcept : mutex_(&mutex) { acquire(); }
    ~ScopedLock() { release(); }

    // For a gap in the scope. Each release() needs an acquire() before the guard goes.
    void acquire() noexcept { mutex_->lock(); }
    void release() noexcept { mutex_->unlock(); }

private:
    Mutex* mutex_;
};

}  // namespace ox::zud::osdep
