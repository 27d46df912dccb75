#pragma once

#include <cstdint>

#include "zud/AutoBuffer.h"
#include "zud/Noncopyable.h"
#include "zud/String.h"

namespace ox::zud::osdep {

/// An unbuffered file that owns its descriptor. For one thread at a time.
///
/// Reads and writes return the number of bytes moved, or -1 when they fail or the file is closed.
class BinaryFile : private Noncopyable {
public:
    enum Mode : uint32_t {
        kRead = 1,
        kWrite = 2,
        kReadWrite = 4,
        kTruncate = 8,
        kCreate = 16,  ///< for its owner only
    };

    BinaryFile() = default;
    /// A failure throws PosixError, or with `noThrow` leaves the object closed.
    BinaryFile(const String& path, uint32_t mode, bool noThrow);
    BinaryFile(const ANSIString& path, uint32_t mode, bool noThrow);
    ~BinaryFile() { close(); }

    /// Returns 0, or -1 with errno, which is EINVAL when the object is open already.
    int open(const String& path, uint32_t mode);
    int open(const ANSIString& path, uint32_t mode) noexcept;
    bool isOpen() const noexcept { return fd_ != kClosed; }

    /// Returns -1 when written data may have been lost. The object is closed either way.
    int close() noexcept;

    // One system call each, which may move fewer bytes.
    int32_t read(void* buffer, uint32_t count) noexcept;
    int32_t write(const void* buffer, uint32_t count) noexcept;

    // All bytes or -1; a failed read leaves the position where it was. A count beyond INT32_MAX
    // throws OutOfRange.
    int32_t readExact(void* buffer, uint32_t count);
    int32_t writeExact(const void* buffer, uint32_t count);

    // A block is a 32-bit length, its bytes reversed when `swap` is set, and that many bytes. The
    // results count the length too. A failed read changes neither `buffer` nor the position.
    int32_t readBlock(AutoBuffer& buffer, bool swap);
    int32_t writeBlock(const AutoBuffer& buffer, bool swap);

    // These do nothing to a closed file, and throw PosixError.
    void truncate(int64_t size);
    void flush();

private:
    static constexpr int32_t kClosed = -1;

    int32_t fd_ = kClosed;
};

}  // namespace ox::zud::osdep
