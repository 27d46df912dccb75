#include "zud/osdep/Mutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "zud/osdep/RealtimeKernel.h"

namespace ox::zud::osdep {

/// The POSIX mutex blocks and counts. The other two fields mirror it, so that ownership can be
/// asked for.
class MutexImpl : private Noncopyable {
public:
    MutexImpl() {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        if (isRealtimeKernel()) pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex_, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~MutexImpl() { pthread_mutex_destroy(&mutex_); }

    void lock() {
        pthread_mutex_lock(&mutex_);
        recordLock();
    }

    bool tryLock() {
        const int result = pthread_mutex_trylock(&mutex_);
        if (result == EBUSY || result == EINVAL) return false;
        recordLock();
        return true;
    }

    void unlock() {
        if (!isOwnedByCurrentThread()) return;
        if (--lockCount_ == 0) ownerThreadId_.store(kNobody, std::memory_order_relaxed);
        pthread_mutex_unlock(&mutex_);
    }

    // Relaxed is enough: only this thread ever stores its own id, and it sees its own stores.
    bool isOwnedByCurrentThread() const {
        return ownerThreadId_.load(std::memory_order_relaxed) == pthread_self();
    }

private:
    static constexpr pthread_t kNobody = 0;

    void recordLock() {
        ownerThreadId_.store(pthread_self(), std::memory_order_relaxed);
        ++lockCount_;
    }

    std::atomic<pthread_t> ownerThreadId_ = kNobody;  // written under mutex_, read by any thread
    pthread_mutex_t mutex_{};
    int32_t lockCount_ = 0;  // guarded by mutex_
};

Mutex::Mutex() : impl_(std::make_unique<MutexImpl>()) {}

Mutex::~Mutex() = default;

void Mutex::lock() noexcept {
    impl_->lock();
}

bool Mutex::tryLock() noexcept {
    return impl_->tryLock();
}

void Mutex::unlock() noexcept {
    impl_->unlock();
}

bool Mutex::isOwnedByCurrentThread() const noexcept {
    return impl_->isOwnedByCurrentThread();
}

NamedMutex::NamedMutex(const char* name) {
    if (name == nullptr) return;
    const size_t size = std::strlen(name) + 1;
    name_.reset(static_cast<char*>(allocateMemory(size)));
    std::memcpy(name_.get(), name, size);
}

}  // namespace ox::zud::osdep
