#pragma once

#include <atomic>
#include <cstdint>

namespace ox::zud::osdep {

/// A 32-bit counter. Every operation is sequentially consistent, which ReadWriteLock relies on.
class AtomicInt {
public:
    constexpr explicit AtomicInt(int32_t initial = 0) noexcept : value_(initial) {}

    // These return the new value.
    int32_t increment() noexcept { return ++value_; }
    int32_t decrement() noexcept { return --value_; }

    // These return the old value.
    int32_t exchange(int32_t desired) noexcept { return value_.exchange(desired); }
    int32_t compareExchange(int32_t expected, int32_t desired) noexcept {
        value_.compare_exchange_strong(expected, desired);
        return expected;
    }

    int32_t get() const noexcept { return value_; }
    void set(int32_t value) noexcept { value_ = value; }

    bool equals(int32_t other) const noexcept { return get() == other; }
    bool notEquals(int32_t other) const noexcept { return get() != other; }
    bool isGreaterThan(int32_t other) const noexcept { return get() > other; }
    bool isGreaterOrEqual(int32_t other) const noexcept { return get() >= other; }

private:
    std::atomic<int32_t> value_;
};

static_assert(sizeof(AtomicInt) == sizeof(int32_t));

}  // namespace ox::zud::osdep
