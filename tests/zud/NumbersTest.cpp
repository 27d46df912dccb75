#include <random>

#include <boost/multiprecision/cpp_int.hpp>
#include <gtest/gtest.h>

#include "zud/Int128.h"
#include "zud/Memory.h"
#include "zud/NumericCast.h"
#include "zud/SafeInteger.h"

namespace ox::zud {
namespace {

using exception::OutOfRange;

TEST(SafeInteger, ThrowsJustPastEachLimit) {
    EXPECT_EQ(SafeInteger::add(0xFFFFFFFE, 1), 0xFFFFFFFF);
    EXPECT_THROW(SafeInteger::add(0xFFFFFFFF, 1), OutOfRange);
    EXPECT_EQ(SafeInteger::multiply(0x3FFFFFFF, 4), 0xFFFFFFFC);
    EXPECT_THROW(SafeInteger::multiply(0x40000000, 4), OutOfRange);
    EXPECT_THROW(SafeInteger::doubled(0x80000000), OutOfRange);
    EXPECT_EQ(SafeInteger::toInt32(0x7FFFFFFF), INT32_MAX);
    EXPECT_THROW(SafeInteger::toInt32(0x80000000), OutOfRange);
    EXPECT_EQ(NumericCast(INT32_MAX), 0x7FFFFFFFU);
    EXPECT_THROW(NumericCast(-1), OutOfRange);
}

TEST(Memory, ExhaustionThrowsAndKeepsTheBlock) {
    constexpr size_t kTooMuch = SIZE_MAX - 0xFFFF;
    EXPECT_THROW(allocateMemory(kTooMuch), std::bad_alloc);
    void* block = allocateMemory(1);
    EXPECT_THROW(reallocateMemory(block, kTooMuch), std::bad_alloc);
    EXPECT_NO_THROW(freeMemory(reallocateMemory(block, 0)));
}

constexpr uint64_t kHalf = uint64_t{1} << 63;

TEST(Int128, ProductsRoundAwayFromZeroAndQuotientsTruncate) {
    const Int128 step = Int128::fromParts(0, 1);
    const Int128 half = Int128::fromParts(0, kHalf);
    const Int128 three(3U);
    EXPECT_EQ(step * half, step);
    EXPECT_EQ((Int128() - step) * half, Int128() - step);
    EXPECT_EQ(Int128::fromParts(-2, kHalf) * Int128(2U), Int128(int64_t{-3}));
    EXPECT_EQ(Int128(int64_t{-3}).divide(Int128(2U)), Int128::fromParts(-2, kHalf));

    Int128 remainder;
    EXPECT_EQ(Int128::unit().divide(three, &remainder), Int128(0, 0, 0x55555555, 0x55555555));
    EXPECT_EQ(remainder, step);
    EXPECT_TRUE(Int128().divide(three).isZero());
    EXPECT_TRUE((three + half).isIntegerPartOdd());
    EXPECT_FALSE((three - half).isIntegerPartOdd());
}

/// Values of every magnitude and both signs.
class RandomValues {
public:
    Int128 next() {
        Int128 value = Int128::fromParts(static_cast<int64_t>(bits_()), bits_());
        value.shift(static_cast<int32_t>(bits_() % 128), true);
        return value;
    }

private:
    std::mt19937_64 bits_{1904};
};

using boost::multiprecision::cpp_int;

cpp_int exact(const Int128& value) {
    return cpp_int(value.integerPart()) * (cpp_int(1) << 64) + value.fraction();
}

Int128 wrapped(const cpp_int& value) {
    const cpp_int modulus = cpp_int(1) << 128;
    const cpp_int bits = (value % modulus + modulus) % modulus;
    return Int128::fromParts(static_cast<int64_t>(static_cast<uint64_t>(bits >> 64)),
                             static_cast<uint64_t>(bits & UINT64_MAX));
}

TEST(Int128, MultipliesAndDividesAsUnboundedIntegersDo) {
    RandomValues values;
    for (int round = 0; round < 3000; ++round) {
        const Int128 a = values.next();
        const Int128 b = values.next();
        const cpp_int product = exact(a) * exact(b);
        const cpp_int rounded = (abs(product) + kHalf) >> 64;
        ASSERT_EQ(a * b, wrapped(product < 0 ? cpp_int(-rounded) : rounded)) << round;
        ASSERT_EQ(a + b, wrapped(exact(a) + exact(b))) << round;
        ASSERT_EQ(a - b, wrapped(exact(a) - exact(b))) << round;
        if (b.isZero()) continue;
        ASSERT_EQ(a.divide(b), wrapped(exact(a) * (cpp_int(1) << 64) / exact(b))) << round;
    }
}

#ifdef __SIZEOF_INT128__

__uint128_t native(const Int128& value) {
    return static_cast<__uint128_t>(value.integerPart()) << 64 | value.fraction();
}

TEST(Int128, AgreesWithTheCompilersWideArithmetic) {
    RandomValues values;
    for (int round = 0; round < 20000; ++round) {
        Int128 a = values.next();
        const Int128 b = values.next();
        const __uint128_t x = native(a);
        const __uint128_t y = native(b);
        ASSERT_TRUE(native(a + b) == x + y && native(a - b) == x - y);
        ASSERT_EQ(a < b, static_cast<__int128>(x) < static_cast<__int128>(y));
        ASSERT_TRUE(native(a * Int128(b.integerPart())) == x * b.integerPart());

        const int count = round % 128;
        Int128 left = a;
        Int128 logical = a;
        left.shift(-count, true);
        logical.shiftLeft(-count, false);
        a.shift(count, true);
        ASSERT_TRUE(native(left) == x << count && native(logical) == x >> count);
        ASSERT_TRUE(static_cast<__int128>(native(a)) == static_cast<__int128>(x) >> count);
    }
}

#endif

TEST(Int128, ShiftsOfAnyLengthEndInTheFill) {
    const Int128 minusTwo(int64_t{-2});
    const struct {
        int32_t count;
        bool arithmetic;
        Int128 expected;
    } cases[] = {
        {64, true, Int128(~0U, ~0U, ~0U, 0xFFFFFFFE)},
        {65, false, Int128(0, 0, 0x7FFFFFFF, ~0U)},
        {-1, false, Int128(int64_t{-4})},
        {INT32_MAX, true, Int128(~0U, ~0U, ~0U, ~0U)},
        {128, false, Int128()},
        {INT32_MIN, true, Int128()},
    };
    for (const auto& [count, arithmetic, expected] : cases) {
        Int128 value = minusTwo;
        value.shift(count, arithmetic);
        EXPECT_EQ(value, expected) << count;
    }
}

}  // namespace
}  // namespace ox::zud
