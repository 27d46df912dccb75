#include "zud/osdep/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/RetryOnInterrupt.h"

namespace ox::zud::osdep {
namespace {

bool isRegular(const struct stat& status) {
    if (S_ISREG(status.st_mode)) return true;
    errno = EINVAL;
    return false;
}

}  // namespace

int openRegularFile(const char* path) noexcept {
    // Opening a device can start what it drives, so what is plainly no file is never opened.
    struct stat status {};
    if (retryOnInterrupt([&] { return stat(path, &status); }) == 0 && !isRegular(status)) {
        return -1;
    }
    // The file may be replaced in between: what decides is what was opened. Opening without
    // waiting keeps a FIFO from holding the open up until some writer comes.
    const int fd =
        retryOnInterrupt([&] { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
    if (fd < 0) return -1;
    const bool regular = fstat(fd, &status) == 0 && isRegular(status);
    if (regular && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
    const int error = errno;
    closeFileDescriptor(fd, /*flushIfWritable=*/false);
    errno = error;
    return -1;
}

FilePtr openRegularFileStream(const char* path) noexcept {
    const int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    FilePtr stream(fdopen(fd, "r"));
    if (!stream) {
        const int error = errno;
        closeFileDescriptor(fd, /*flushIfWritable=*/false);
        errno = error;
    }
    return stream;
}

}  // namespace ox::zud::osdep
