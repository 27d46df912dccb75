#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "zud/Exception.h"

// Byte forms are written and read at a cursor that moves towards `end`, the first byte past the
// buffer. Integers are in host order and unaligned. A writer that lacks room throws BufferOverflow,
// a reader that runs out throws DeserializationError, and neither touches a byte at or past `end`.

namespace ox::zud::byteform {

/// The size of the prefix that holds a length or a count.
inline constexpr uint32_t kCountSize = sizeof(uint32_t);

inline size_t remaining(const uint8_t* cursor, const uint8_t* end) {
    return cursor < end ? static_cast<size_t>(end - cursor) : 0;
}

inline void requireRoom(const uint8_t* cursor, const uint8_t* end, uint64_t size) {
    if (size > remaining(cursor, end)) throw exception::BufferOverflow();
}

inline void writeBytes(uint8_t*& cursor, const uint8_t* end, const void* bytes, size_t size) {
    requireRoom(cursor, end, size);
    if (size != 0) std::memcpy(cursor, bytes, size);
    cursor += size;
}

template <class T>
void write(uint8_t*& cursor, const uint8_t* end, T value) {
    static_assert(std::is_arithmetic_v<T>);
    writeBytes(cursor, end, &value, sizeof value);
}

/// Writes `size` and then the bytes, or nothing when the two do not fit.
inline void writeCounted(uint8_t*& cursor, const uint8_t* end, const void* bytes, uint32_t size) {
    requireRoom(cursor, end, uint64_t{kCountSize} + size);
    write(cursor, end, size);
    writeBytes(cursor, end, bytes, size);
}

/// Steps over `size` bytes and returns where they begin.
inline const uint8_t* readBytes(const uint8_t*& cursor, const uint8_t* end, size_t size) {
    if (size > remaining(cursor, end)) throw exception::DeserializationError();
    return std::exchange(cursor, cursor + size);
}

template <class T>
T read(const uint8_t*& cursor, const uint8_t* end) {
    static_assert(std::is_arithmetic_v<T>);
    T value;
    std::memcpy(&value, readBytes(cursor, end, sizeof value), sizeof value);
    return value;
}

/// The next count, without stepping over it.
inline uint32_t peekCount(const uint8_t* cursor, const uint8_t* end) {
    return read<uint32_t>(cursor, end);
}

/// Reads what writeCounted wrote. The view points into the buffer.
inline std::string_view readCounted(const uint8_t*& cursor, const uint8_t* end) {
    const auto size = read<uint32_t>(cursor, end);
    return {reinterpret_cast<const char*>(readBytes(cursor, end, size)), size};
}

/// The byte form of a container's element: a number as it is, a class through its own members.
template <class T>
struct Element {
    static uint32_t size(const T& value) {
        if constexpr (std::is_arithmetic_v<T>) {
            return sizeof value;
        } else {
            return value.serializedSize();
        }
    }
    static void serialize(const T& value, uint8_t*& cursor, const uint8_t* end) {
        if constexpr (std::is_arithmetic_v<T>) {
            write(cursor, end, value);
        } else {
            value.serialize(cursor, end);
        }
    }
    static void deserialize(T& value, const uint8_t*& cursor, const uint8_t* end) {
        if constexpr (std::is_arithmetic_v<T>) {
            value = read<T>(cursor, end);
        } else {
            value.deserialize(cursor, end);
        }
    }
};

}  // namespace ox::zud::byteform
