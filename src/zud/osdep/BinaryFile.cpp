#include "zud/osdep/BinaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "zud/SafeInteger.h"
#include "zud/ScopeExit.h"
#include "zud/osdep/OSException.h"
#include "zud/osdep/RealtimeKernel.h"
#include "zud/osdep/RetryOnInterrupt.h"

namespace ox::zud::osdep {
namespace {

constexpr uint32_t kLengthSize = sizeof(uint32_t);

/// The longest block whose size, with its length, can be returned.
constexpr uint32_t kMaxBlockLength = INT32_MAX - kLengthSize;

/// A block is read in steps, so that a damaged length claims little more memory than the file has
/// bytes.
constexpr uint32_t kBlockStep = 1 << 20;

int openFlags(uint32_t mode) {
    int flags = O_CLOEXEC;
    const bool writes = (mode & BinaryFile::kWrite) != 0;
    if ((mode & BinaryFile::kReadWrite) != 0 || (writes && (mode & BinaryFile::kRead) != 0)) {
        flags |= O_RDWR;
    } else {
        flags |= writes ? O_WRONLY : O_RDONLY;
    }
    if ((mode & BinaryFile::kTruncate) != 0) flags |= O_TRUNC;
    if ((mode & BinaryFile::kCreate) != 0) flags |= O_CREAT;
    return flags;
}

uint32_t swapIf(bool swap, uint32_t value) {
    return swap ? __builtin_bswap32(value) : value;
}

void stepBack(int fd, uint32_t count) {
    if (count != 0) lseek(fd, -off_t{count}, SEEK_CUR);
}

}  // namespace

BinaryFile::BinaryFile(const String& path, uint32_t mode, bool noThrow)
    : BinaryFile(ANSIString(path), mode, noThrow) {}

BinaryFile::BinaryFile(const ANSIString& path, uint32_t mode, bool noThrow) {
    if (open(path, mode) != 0 && !noThrow) throwHere(PosixError());
}

int BinaryFile::open(const String& path, uint32_t mode) {
    return open(ANSIString(path), mode);
}

int BinaryFile::open(const ANSIString& path, uint32_t mode) noexcept {
    if (isOpen()) {
        errno = EINVAL;
        return -1;
    }
    fd_ =
        retryOnInterrupt([&] { return ::open(path.c_str(), openFlags(mode), S_IRUSR | S_IWUSR); });
    return isOpen() ? 0 : -1;
}

int BinaryFile::close() noexcept {
    return isOpen() ? closeFileDescriptor(std::exchange(fd_, kClosed)) : 0;
}

int32_t BinaryFile::read(void* buffer, uint32_t count) noexcept {
    if (!isOpen()) return -1;
    return static_cast<int32_t>(retryOnInterrupt([&] { return ::read(fd_, buffer, count); }));
}

int32_t BinaryFile::write(const void* buffer, uint32_t count) noexcept {
    if (!isOpen()) return -1;
    return static_cast<int32_t>(retryOnInterrupt([&] { return ::write(fd_, buffer, count); }));
}

int32_t BinaryFile::readExact(void* buffer, uint32_t count) {
    const int32_t total = SafeInteger::toInt32(count);
    for (uint32_t done = 0; done < count;) {
        const int32_t moved = read(static_cast<char*>(buffer) + done, count - done);
        if (moved <= 0) {
            stepBack(fd_, done);
            return -1;
        }
        done += moved;
    }
    return isOpen() ? total : -1;
}

int32_t BinaryFile::writeExact(const void* buffer, uint32_t count) {
    const int32_t total = SafeInteger::toInt32(count);
    for (uint32_t done = 0; done < count;) {
        const int32_t moved = write(static_cast<const char*>(buffer) + done, count - done);
        if (moved <= 0) return -1;
        done += moved;
    }
    return isOpen() ? total : -1;
}

int32_t BinaryFile::readBlock(AutoBuffer& buffer, bool swap) {
    uint32_t length = 0;
    if (readExact(&length, kLengthSize) < 0) return -1;
    length = swapIf(swap, length);

    uint32_t consumed = kLengthSize;
    ScopeExit restorePosition([&] { stepBack(fd_, consumed); });
    if (length > kMaxBlockLength) return -1;

    AutoBuffer payload;
    while (payload.size() < length) {
        const uint32_t step = std::min(length - payload.size(), kBlockStep);
        if (readExact(payload.grow(step), step) < 0) return -1;
        consumed += step;
    }
    restorePosition.dismiss();
    buffer.swap(payload);
    return static_cast<int32_t>(consumed);
}

int32_t BinaryFile::writeBlock(const AutoBuffer& buffer, bool swap) {
    if (buffer.size() > kMaxBlockLength) return -1;
    const uint32_t length = swapIf(swap, buffer.size());
    if (writeExact(&length, kLengthSize) < 0 || writeExact(buffer.data(), buffer.size()) < 0) {
        return -1;
    }
    return static_cast<int32_t>(kLengthSize + buffer.size());
}

void BinaryFile::truncate(int64_t size) {
    if (!isOpen()) return;
    if (retryOnInterrupt([&] { return ftruncate(fd_, size); }) != 0) throwHere(PosixError());
}

void BinaryFile::flush() {
    if (!isOpen()) return;
    if (retryOnInterrupt([&] { return fsync(fd_); }) != 0) throwHere(PosixError());
}

}  // namespace ox::zud::osdep
