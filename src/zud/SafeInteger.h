#pragma once

#include <cstddef>
#include <cstdint>

#include "zud/Exception.h"

namespace ox::zud {

/// Unsigned 32-bit arithmetic for sizes. Whatever does not fit throws OutOfRange.
class SafeInteger {
public:
    constexpr SafeInteger(uint32_t value) : value_(value) {}
    constexpr uint32_t value() const { return value_; }

    static uint32_t add(uint32_t a, uint32_t b) { return narrow(uint64_t{a} + b); }

    /// The bytes that `count` elements of `size` bytes take.
    static uint32_t checkedMultiply(uint32_t count, uint32_t size) {
        return narrow(uint64_t{count} * size);
    }
    static uint32_t multiply(uint32_t a, uint32_t b) { return checkedMultiply(a, b); }
    static uint32_t doubled(uint32_t value) { return add(value, value); }

    static int32_t toInt32(uint32_t value) {
        if (value > INT32_MAX) throw makeOutOfRange();
        return static_cast<int32_t>(value);
    }

    /// Takes a size_t, or any wider size, down to 32 bits.
    static uint32_t narrow(uint64_t value) {
        if (value > UINT32_MAX) throw makeOutOfRange();
        return static_cast<uint32_t>(value);
    }

    static exception::OutOfRange makeOutOfRange(int32_t line = __builtin_LINE()) {
        exception::OutOfRange error;
        error.setLine(line);
        error.setFile(__FILE__);
        return error;
    }

private:
    uint32_t value_;
};

}  // namespace ox::zud
