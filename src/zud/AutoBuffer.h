#pragma once

#include <cstdint>

namespace ox::zud {

/// A copy-on-write byte buffer: copies share one block until one of them is changed.
///
/// Handles to one block may live on different threads; each handle belongs to one. An operation
/// that throws (OutOfRange for a size beyond 32 bits, std::bad_alloc) leaves the content as it was.
/// Source bytes must not lie in a buffer that the call may grow.
class AutoBuffer {
public:
    AutoBuffer() = default;
    AutoBuffer(const void* bytes, uint32_t count);
    AutoBuffer(const AutoBuffer& other) noexcept;
    AutoBuffer& operator=(const AutoBuffer& other) noexcept;
    ~AutoBuffer() { release(); }

    void assign(const void* bytes, uint32_t count);
    void swap(AutoBuffer& other) noexcept;

    /// Null while nothing has been reserved.
    const uint8_t* data() const noexcept;
    uint32_t size() const noexcept;
    uint32_t capacity() const noexcept;

    /// Lets go of the block and leaves the handle empty.
    void release() noexcept;
    /// Keeps the capacity of a block that is not shared.
    void clear() noexcept;

    /// Grows to exactly `count` bytes' room. Never shrinks.
    void reserve(uint32_t count);

    void append(const void* bytes, uint32_t count);
    void appendReversed(const void* bytes, uint32_t count);

    /// Stores bytes at `offset`, making room for them but leaving the size alone.
    void write(uint32_t offset, const void* bytes, uint32_t count);

    /// Adds `count` bytes without initialising them, and returns where they begin.
    uint8_t* grow(uint32_t count);
    /// Drops the last `count` bytes; more than there are throws OutOfRange.
    void shrink(uint32_t count);

    /// -1, 0 or 1 in the order of memcmp; a prefix sorts first.
    int compare(const AutoBuffer& other) const noexcept;
    bool operator<(const AutoBuffer& other) const noexcept { return compare(other) < 0; }

    // The byte form (see ByteForm.h) is a 32-bit size and the bytes.
    void serialize(uint8_t*& cursor, const uint8_t* end) const;
    void deserialize(const uint8_t*& cursor, const uint8_t* end);

    // The same form in a ring, where the cursor wraps from `end` to `start`.
    void serialize(uint8_t*& cursor, uint8_t* start, const uint8_t* end) const;
    void deserialize(const uint8_t*& cursor, const uint8_t* start, const uint8_t* end);

private:
    struct Impl;

    void makeUnique();
    void reallocate(uint32_t newCapacity);
    void makeRoom(uint32_t needed);
    uint8_t* extend(uint32_t count);

    Impl* impl_ = nullptr;  // holds one reference
};

/// Copies `count` bytes, the last one first. The ranges must not overlap.
void reverseBytes(uint32_t count, void* out, const void* in) noexcept;

/// The twin of reverseBytes for readers: takes `count` reversed bytes at `in` and steps over them.
void readReversedBytes(uint32_t count, void* out, const uint8_t*& in) noexcept;

}  // namespace ox::zud
