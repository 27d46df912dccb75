#include "zud/osdep/RealtimeKernel.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "zud/osdep/RetryOnInterrupt.h"
#include "zud/osdep/SpinLock.h"

namespace ox::zud::osdep {

bool isRealtimeKernel() noexcept {
    // Mutex's constructor asks, so this cannot use a Mutex and may run before any constructor.
    static constinit SpinLock lock;
    static constinit std::atomic<bool> done = false;
    static constinit bool realtime = false;

    if (!done) {
        const SpinLockHolder holder(lock);
        if (!done) readRealtimeFlag(realtime);
        done = true;
    }
    return realtime;
}

void readRealtimeFlag(bool& realtime) noexcept {
    realtime = readFlagFile("/sys/kernel/realtime");
}

bool readFlagFile(const char* path) noexcept {
    const int fd = retryOnInterrupt([&] { return open(path, O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return false;
    char flag = 0;
    const ssize_t count = retryOnInterrupt([&] { return read(fd, &flag, 1); });
    closeFileDescriptor(fd, /*flushIfWritable=*/false);
    return count == 1 && flag == '1';
}

bool isWritableFileDescriptor(int fd) noexcept {
    const int flags = retryOnInterrupt([&] { return fcntl(fd, F_GETFL); });
    return flags == -1 || (flags & O_ACCMODE) != O_RDONLY;
}

int closeFileDescriptor(int fd) noexcept {
    return closeFileDescriptor(fd, isRealtimeKernel());
}

int closeFileDescriptor(int fd, bool flushIfWritable) noexcept {
    const bool flushFailed = flushIfWritable && isWritableFileDescriptor(fd) &&
                             retryOnInterrupt([&] { return fsync(fd); }) != 0;

    // Linux has released the descriptor even when close() reports EINTR. Trying again could close
    // one that another thread has just been given.
    const bool closeFailed = close(fd) != 0 && errno != EINTR;
    return flushFailed || closeFailed ? -1 : 0;
}

}  // namespace ox::zud::osdep
