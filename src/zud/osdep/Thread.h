#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "zud/Noncopyable.h"
#include "zud/String.h"
#include "zud/osdep/Mutex.h"

namespace ox::zud::osdep {

using ThreadId = pthread_t;

/// The base of a class whose proc() runs on a thread of its own, with every signal blocked.
///
/// Nothing here stops the thread, and the destructor does not wait for it: the owner makes proc()
/// return, and joins before the derived object goes. A joined object can be started again.
class Thread : private Noncopyable {
public:
    static constexpr uint32_t kPriorityLevels = 9;

    Thread();
    virtual ~Thread();

    /// Must not let an exception out.
    virtual uint32_t proc() = 0;

    /// `name` may be null. A `stackSize` of 0 stands for the system's default, or for 256 KiB on a
    /// real-time kernel. Joins an earlier run first. Throws PosixError or std::bad_alloc, and then
    /// there is no thread.
    void start(const char* name, uint32_t stackSize);
    void start(uint32_t stackSize) { start(nullptr, stackSize); }

    /// Waits for proc() to return. Does nothing on the thread itself, or when there is no thread.
    /// Several threads may call it at once. A cancellation of the caller takes effect after it.
    void join() noexcept;
    /// Also forgets the thread that it joined.
    void joinAndReset() noexcept;

    bool isCurrentThread() const noexcept;

    static void yield() noexcept;
    static ThreadId currentThreadId() noexcept;

    /// For proc() to call first. This platform has nothing to set up.
    void initCurrentThread() noexcept {}

    // The policy in the upper 16 bits and the priority in the lower. Like the two below, these
    // throw PosixError when the system refuses or there is no thread.
    uint32_t getSchedParam();
    void setSchedParam(uint32_t packed);

    // The levels 0 to 4 are ordinary scheduling, which reads back as 4, and 5 to 8 are real-time.
    // Any other throws InvalidArgument.
    uint32_t getPriority();
    void setPriority(uint32_t level);

private:
    struct StartRecord;

    static void* entry(void* startRecord);
    bool hasThread() const noexcept;

    // These two are read without a lock, so that the thread never waits for whoever joins it.
    std::atomic<ThreadId> id_{};  // 0 until started
    std::atomic<bool> joined_ = false;
    Mutex joinMutex_;
    Mutex runMutex_;  // held by start(); the thread waits for it before proc() and lets it go
    std::atomic<int32_t> policy_;
    std::array<uint32_t, kPriorityLevels> priorities_;  // packed, for each level
};

/// Upper-case hexadecimal.
void threadIdToString(String& out, ThreadId id);

/// Blanks become "_", and a name beyond the kernel's 15 characters loses its middle.
void setCurrentThreadName(const char* name) noexcept;

}  // namespace ox::zud::osdep
