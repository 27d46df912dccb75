#pragma once

#include <compare>
#include <cstdint>

namespace ox::zud {

/// A signed 128-bit two's-complement value, read as 64.64 fixed point: the arithmetic of absolute
/// time. Results that do not fit wrap round silently.
class Int128 {
public:
    constexpr Int128() = default;
    constexpr explicit Int128(int64_t integer) : high_(static_cast<uint64_t>(integer)) {}
    constexpr explicit Int128(uint32_t integer) : high_(integer) {}

    /// From four words, the most significant first.
    constexpr Int128(uint32_t word3, uint32_t word2, uint32_t word1, uint32_t word0)
        : low_(uint64_t{word1} << 32 | word0), high_(uint64_t{word3} << 32 | word2) {}

    /// `fraction` counts units of 2^-64 upwards from `integer`.
    static constexpr Int128 fromParts(int64_t integer, uint64_t fraction) {
        Int128 value(integer);
        value.low_ = fraction;
        return value;
    }

    static constexpr Int128 unit() { return Int128(int64_t{1}); }

    constexpr void assign(const Int128& other) { *this = other; }
    void getWords(uint32_t& word3, uint32_t& word2, uint32_t& word1, uint32_t& word0) const;

    /// Rounded down, so that fraction() is never negative.
    constexpr int64_t integerPart() const { return static_cast<int64_t>(high_); }
    constexpr uint64_t fraction() const { return low_; }

    constexpr bool isZero() const { return (low_ | high_) == 0; }
    constexpr bool isNegative() const { return integerPart() < 0; }
    constexpr bool isIntegerPartOdd() const { return (high_ & 1) != 0; }

    friend constexpr bool operator==(const Int128&, const Int128&) = default;
    friend constexpr std::strong_ordering operator<=>(const Int128& a, const Int128& b) {
        return a.high_ != b.high_ ? a.integerPart() <=> b.integerPart() : a.low_ <=> b.low_;
    }

    Int128& operator+=(Int128 other);
    Int128& operator-=(Int128 other);
    Int128 operator+(const Int128& other) const { return Int128(*this) += other; }
    Int128 operator-(const Int128& other) const { return Int128(*this) -= other; }
    void negate();

    /// Shifts right by a positive count and left by a negative one. `arithmetic` keeps the sign in
    /// a right shift.
    void shift(int32_t count, bool arithmetic);
    /// The same in the opposite direction.
    void shiftLeft(int32_t count, bool arithmetic);
    /// Turns a 64-bit integer held in the low half into a 64.64 value.
    void shiftLeft64();

    /// The fixed-point product, rounded half away from zero.
    Int128 operator*(const Int128& other) const;

    /// The fixed-point quotient, truncated towards zero. `divisor` must not be zero. The remainder
    /// is what `*this - quotient * divisor` leaves.
    Int128 divide(const Int128& divisor, Int128* remainder = nullptr) const;

private:
    Int128 magnitude() const;
    bool isBelowUnsigned(const Int128& other) const;
    static Int128 multiplyUnsigned(const Int128& a, const Int128& b);
    static Int128 divideUnsigned(Int128 dividend, Int128 divisor);

    uint64_t low_ = 0;
    uint64_t high_ = 0;
};

static_assert(sizeof(Int128) == 16);

}  // namespace ox::zud
