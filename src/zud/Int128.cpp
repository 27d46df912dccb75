/*
 * Does signed 64.64 fixed-point arithmetic on two 64-bit halves, passing carries and borrows
 * between them by hand. Multiplication and division work on unsigned magnitudes and put the sign
 * back afterwards, so rounding is symmetric about zero. Addition, subtraction and shifting are the
 * steps of the long division.
 */
#include "zud/Int128.h"

#include <algorithm>
#include <array>
#include <bit>

namespace ox::zud {

void Int128::getWords(uint32_t& word3, uint32_t& word2, uint32_t& word1, uint32_t& word0) const {
    word3 = static_cast<uint32_t>(high_ >> 32);
    word2 = static_cast<uint32_t>(high_);
    word1 = static_cast<uint32_t>(low_ >> 32);
    word0 = static_cast<uint32_t>(low_);
}

Int128& Int128::operator+=(Int128 other) {
    low_ += other.low_;
    // The low sum wrapped exactly when it is now less than what was added. `other` is a copy, so
    // `x += x` works.
    high_ += other.high_ + (low_ < other.low_ ? 1 : 0);
    return *this;
}

Int128& Int128::operator-=(Int128 other) {
    // The borrow needs the old low half, so the high half goes first.
    high_ -= other.high_ + (low_ < other.low_ ? 1 : 0);
    low_ -= other.low_;
    return *this;
}

void Int128::negate() {
    *this = Int128() - *this;
}

void Int128::shift(int32_t count, bool arithmetic) {
    const uint64_t fill = arithmetic && isNegative() ? UINT64_MAX : 0;
    count = std::clamp(count, -128, 128);
    // Whole halves move first, because shifting a uint64_t by 64 is undefined. A right shift by 68
    // moves one half and leaves 4; a rest of 0 skips both branches below.
    for (; count <= -64; count += 64) shiftLeft64();
    for (; count >= 64; count -= 64) {
        low_ = high_;
        high_ = fill;
    }
    if (count < 0) {
        high_ = high_ << -count | low_ >> (64 + count);
        low_ <<= -count;
    } else if (count > 0) {
        low_ = low_ >> count | high_ << (64 - count);
        high_ = high_ >> count | fill << (64 - count);
    }
}

void Int128::shiftLeft(int32_t count, bool arithmetic) {
    // The lower bound keeps the negation of INT32_MIN from overflowing.
    shift(-std::max(count, -128), arithmetic);
}

void Int128::shiftLeft64() {
    high_ = low_;
    low_ = 0;
}

Int128 Int128::magnitude() const {
    return isNegative() ? Int128() - *this : *this;
}

bool Int128::isBelowUnsigned(const Int128& other) const {
    return high_ != other.high_ ? high_ < other.high_ : low_ < other.low_;
}

Int128 Int128::multiplyUnsigned(const Int128& a, const Int128& b) {
    std::array<uint32_t, 4> x{};
    std::array<uint32_t, 4> y{};
    a.getWords(x[3], x[2], x[1], x[0]);
    b.getWords(y[3], y[2], y[1], y[0]);

    std::array<uint32_t, 8> product{};
    for (size_t i = 0; i < y.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < x.size(); ++j) {
            // Cannot overflow: (2^32-1)^2 + 2 * (2^32-1) is 2^64-1.
            carry += uint64_t{x[j]} * y[i] + product[i + j];
            product[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        product[i + x.size()] = static_cast<uint32_t>(carry);
    }
    // The full product has 128 fraction bits, so its lowest two words are dropped. Their top bit
    // is worth half a unit and rounds the magnitude up.
    const uint32_t highestDroppedBit = product[1] >> 31;
    return Int128(product[5], product[4], product[3], product[2]) + fromParts(0, highestDroppedBit);
}

Int128 Int128::operator*(const Int128& other) const {
    Int128 product = multiplyUnsigned(magnitude(), other.magnitude());
    if (isNegative() != other.isNegative()) product.negate();
    return product;
}

/// Restoring division, run for 64 more steps to give the fraction.
Int128 Int128::divideUnsigned(Int128 dividend, Int128 divisor) {
    const int places =
        divisor.high_ != 0 ? std::countl_zero(divisor.high_) : 64 + std::countl_zero(divisor.low_);
    divisor.shiftLeft(places, false);

    Int128 quotient;
    bool shiftedOut = false;
    // For 1 / 1, places is 63: step 63 sets the first quotient bit and 64 more doublings make it
    // 2^64, which is 1.0.
    for (int step = 0; step <= places + 64; ++step) {
        quotient += quotient;
        if (shiftedOut || !dividend.isBelowUnsigned(divisor)) {
            dividend -= divisor;
            quotient.low_ |= 1;
        }
        // A bit lost in doubling means the dividend exceeds any divisor; the wrapped subtraction
        // is then still right.
        shiftedOut = dividend.isNegative();
        dividend += dividend;
    }
    return quotient;
}

Int128 Int128::divide(const Int128& divisor, Int128* remainder) const {
    Int128 quotient = isZero() ? Int128() : divideUnsigned(magnitude(), divisor.magnitude());
    if (isNegative() != divisor.isNegative()) quotient.negate();
    if (remainder != nullptr) *remainder = *this - quotient * divisor;
    return quotient;
}

}  // namespace ox::zud
