#include <cmath>
#include <ctime>
#include <optional>

#include <gmock/gmock.h>

#include "support/Text.h"
#include "zud/Exception.h"
#include "zud/osdep/AbsTime.h"
#include "zud/osdep/CharacterAttributes.h"
#include "zud/osdep/NumberConversion.h"

namespace ox::zud::osdep {
namespace {

using exception::UnableToConvert;
constexpr std::nullopt_t kThrows = std::nullopt;

template <class Convert>
std::optional<int64_t> outcome(Convert convert) {
    try {
        return convert();
    } catch (const UnableToConvert&) {
        return kThrows;
    }
}

TEST(NumberConversion, WritesASignOnlyInBaseTen) {
    EXPECT_EQ(IntegerToString(0, 2).view(), L"0");
    EXPECT_EQ(IntegerToString(uint8_t{255}, 16).view(), L"FF");
    EXPECT_EQ(IntegerToString(35UL, 36).view(), L"Z");
    EXPECT_EQ(IntegerToString(-5, 10).view(), L"-5");
    EXPECT_EQ(IntegerToString(-5, 16).view(), L"FFFFFFFB");
    EXPECT_EQ(IntegerToString(int8_t{-128}, 10).view(), L"-128");
    EXPECT_EQ(IntegerToString(int16_t{-1}, 8).view(), L"177777");
    EXPECT_EQ(IntegerToString(INT64_MIN, 10).view(), L"-9223372036854775808");
    EXPECT_EQ(IntegerToString(int64_t{-1}, 2).view(), std::wstring(64, L'1'));
}

TEST(NumberConversion, RefusesOtherBases) {
    for (const uint32_t base : {0, 1, 37}) {
        EXPECT_THROW(IntegerToString(0, base), UnableToConvert);
        EXPECT_THROW(StringToIntegerLenient<int32_t>(L"0", base), UnableToConvert);
    }
}

TEST(NumberConversion, OnlyTheLenientFormPutsUpWithOtherCharacters) {
    const test::ScopedLocale locale(test::kUtf8Locale);
    const struct {
        const wchar_t* text;
        uint32_t base;
        std::optional<int64_t> strict, lenient;
    } cases[] = {
        {L"42", 10, 42, 42},
        {L"+7", 10, 7, 7},
        {L"-0", 10, 0, 0},
        {L" \t\n42abc", 10, kThrows, 42},
        {L"42 ", 10, kThrows, 42},
        {L"abc", 10, kThrows, 0},
        {L"", 10, kThrows, 0},
        {L"-", 10, kThrows, 0},
        {L"+-1", 10, kThrows, 0},
        {L"\u20031", 10, kThrows, 0},
        {L"1\u0131", 36, kThrows, 1},
        {L"102", 2, kThrows, 2},
        {L"2147483648", 10, kThrows, kThrows},
        {L"0x1F", 16, 31, 31},
        {L"-0X1f", 16, 31, 31},
        {L"0x", 16, kThrows, 0},
        {L"0x1", 10, kThrows, 0},
        {L"FFFFFFFF", 16, -1, -1},
        {L"100000000", 16, kThrows, kThrows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const String text = c.text;
        EXPECT_EQ(outcome([&] { return StringToInteger<int32_t>(text, c.base); }), c.strict);
        EXPECT_EQ(outcome([&] { return StringToInteger<int32_t>(ANSIString(text), c.base); }),
                  c.strict);
        EXPECT_EQ(outcome([&] { return StringToIntegerLenient<int32_t>(text, c.base); }),
                  c.lenient);
    }
}

template <class T>
void expectRange(const wchar_t* tooLow, const wchar_t* tooHigh) {
    using Limits = std::numeric_limits<T>;
    for (uint32_t base = 2; base <= 36; ++base) {
        for (const T value : {Limits::min(), Limits::max()}) {
            EXPECT_EQ(StringToInteger<T>(IntegerToString(value, base), base), value) << base;
        }
    }
    EXPECT_EQ(StringToIntegerLenient<T>(L"-1", 10), static_cast<T>(-1));
    EXPECT_THROW(StringToIntegerLenient<T>(tooLow, 10), UnableToConvert) << tooLow;
    EXPECT_THROW(StringToIntegerLenient<T>(tooHigh, 10), UnableToConvert) << tooHigh;
}

TEST(NumberConversion, EachTypeTakesExactlyItsRange) {
    expectRange<int8_t>(L"-129", L"128");
    expectRange<uint8_t>(L"-256", L"256");
    expectRange<int16_t>(L"-32769", L"32768");
    expectRange<uint16_t>(L"-65536", L"65536");
    expectRange<int32_t>(L"-2147483649", L"2147483648");
    expectRange<uint32_t>(L"-4294967296", L"4294967296");
    expectRange<int64_t>(L"-9223372036854775809", L"9223372036854775808");
    expectRange<uint64_t>(L"-99999999999999999999", L"18446744073709551616");
}

TEST(CharacterAttributes, FollowANamedLocaleIfThereIsOne) {
    EXPECT_EQ(CharacterAttributes().toUpper(L'\u00E9'), L'\u00E9');
    EXPECT_EQ(CharacterAttributes(test::kUtf8Locale).toUpper(L'\u00E9'), L'\u00C9');
    EXPECT_THAT([] { CharacterAttributes("no such locale"); },
                testing::ThrowsMessage<exception::InvalidArgument2>(
                    testing::StartsWith("Invalid argument(s): ")));
}

constexpr uint64_t kHalf = uint64_t{1} << 63;
constexpr int64_t kSample = 1'704'164'645;  // 2024-01-02 03:04:05 UTC

AbsTime unixTime(int64_t seconds, uint64_t fraction = 0) {
    return Int128::fromParts(seconds + 2'082'844'800, fraction);
}

uint64_t fraction(double seconds) {
    return static_cast<uint64_t>(std::ldexp(seconds, 64));
}

struct Format {
    const wchar_t* date = L"%Y-%m-%d";
    const wchar_t* time = L"%H:%M:%S";
    uint32_t digits = 0;
    int32_t local = 0;
    bool timeFirst = false;
    const wchar_t* suffix = nullptr;
    uint32_t point = kDecimalPeriod;
};

std::wstring text(AbsTime time, const Format& f) {
    String out = L"stale";
    AbsTimeToString(out, time, f.date, f.time, f.digits, f.local, f.timeFirst, f.suffix, f.point);
    return std::wstring(out.view());
}

TEST(AbsTime, NowIsTheWallClockCountedFrom1904) {
    const auto wallClock = [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return unixTime(now.tv_sec, fraction(static_cast<double>(now.tv_nsec) / 1e9));
    };
    const AbsTime before = wallClock();
    const AbsTime now = AbsTime::now();
    EXPECT_TRUE(AbsTime::isIntervalWithin(now, now, before, wallClock()));
    EXPECT_FALSE(AbsTime::isIntervalWithin(before, now + AbsTime(1), before, now));
}

TEST(AbsTime, ConvertsFromDoublesAndToSeconds) {
    const struct {
        double value;
        AbsTime time;
        int64_t truncated, rounded;
    } cases[] = {
        {2.5, Int128::fromParts(2, kHalf), 2, 2},
        {3.5, Int128::fromParts(3, kHalf), 3, 4},
        {-1.25, Int128::fromParts(-2, 3 * (kHalf / 2)), -1, -1},
        {-3.0, AbsTime(-3), -3, -3},
        {0x1p-64, Int128::fromParts(0, 1), 0, 0},
        {-0x1p-70, AbsTime(0), 0, 0},
        {1e30, AbsTime::max(), INT64_MAX, INT64_MAX},
        {NAN, AbsTime::max(), INT64_MAX, INT64_MAX},
        {-INFINITY, AbsTime::min(), INT64_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsTime(c.value), c.time) << c.value;
        EXPECT_EQ(c.time.truncatedSeconds(), c.truncated) << c.value;
        EXPECT_EQ(c.time.roundedSeconds(), c.rounded) << c.value;
    }
    EXPECT_EQ(AbsTime(0x1p40, 0x1p-60), Int128::fromParts(int64_t{1} << 40, 16));
    EXPECT_EQ(AbsTime(INFINITY, 1.0), AbsTime::max());
    EXPECT_EQ(AbsTime(-1.25).fractionalSeconds(), 0.75);
    EXPECT_EQ(AbsTime::max().fractionalSeconds(), 0.0);
}

TEST(AbsTime, TextIsRoundedAndCarries) {
    const struct {
        AbsTime time;
        uint32_t digits;
        const wchar_t* expected;
    } cases[] = {
        {unixTime(kSample, fraction(0.6789)), 3, L"2024-01-02 03:04:05.679"},
        {unixTime(kSample, fraction(0.000012)), 6, L"2024-01-02 03:04:05.000012"},
        {unixTime(kSample, fraction(0.9996)), 3, L"2024-01-02 03:04:06.000"},
        {unixTime(kSample, UINT64_MAX), 3, L"2024-01-02 03:04:06.000"},
        {unixTime(kSample, UINT64_MAX - 2048), 6, L"2024-01-02 03:04:06.000000"},
        {unixTime(kSample, kHalf), 0, L"2024-01-02 03:04:06"},
        {unixTime(kSample + 1, kHalf), 0, L"2024-01-02 03:04:06"},
        {unixTime(kSample + 1, kHalf + 1), 0, L"2024-01-02 03:04:07"},
        {AbsTime(-0.25), 2, L"1903-12-31 23:59:59.75"},
        {unixTime(-5'364'662'400), 0, L"1800-01-01 00:00:00"},
        {unixTime(4'102'444'800), 0, L"2100-01-01 00:00:00"},
        {AbsTime(), 3, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.time, {.digits = c.digits}), c.expected);
}

TEST(AbsTime, TextIsBuiltFromItsParts) {
    setenv("TZ", "XYZ-2", 1);
    setenv("LC_ALL", "C", 1);
    tzset();
    const std::wstring tooLong(512, L'x');
    const std::pair<Format, const wchar_t*> cases[] = {
        {{.date = L"", .time = L"%H:%M"}, L"03:04"},
        {{.time = L"", .digits = 1, .suffix = L"UTC"}, L"2024-01-02"},
        {{.time = L"%H", .timeFirst = true, .suffix = L"h"}, L"03 h 2024-01-02"},
        {{.date = L"%S", .time = L"%S %#S %T S", .digits = 2}, L"05 05.25 05.25 03:04:05 S"},
        // Only a conversion gets the fraction: an escaped percent sign is text.
        {{.date = L"", .time = L"%S%S", .digits = 2}, L"05.2505.25"},
        {{.date = L"", .time = L"%M:%S (literal %%S)", .digits = 2}, L"04:05.25 (literal %S)"},
        {{.date = L"", .time = L"%%S %%#S", .digits = 2}, L"%S %#S"},
        {{.date = L"", .time = L"%%%S %%%#S", .digits = 2}, L"%05.25 %05.25"},
        {{.date = L"", .time = L"%S%%S", .digits = 2}, L"05.25%S"},
        {{.date = L"", .time = L"%S %%", .digits = 2}, L"05.25 %"},
        {{.date = L"", .time = L"%S %", .digits = 2}, L"05.25 %"},
        {{.date = L"", .time = L"%S%", .digits = 2, .suffix = L"%S"}, L"05.25% 05.25"},
        {{.date = L"", .digits = 1, .point = kDecimalComma}, L"03:04:05,3"},
        {{.date = L"", .digits = 1, .point = kLocaleDecimalPoint}, L"03:04:05.3"},
        {{.date = L"", .local = 1, .suffix = L""}, L"05:04:05"},
        {{.date = nullptr, .time = nullptr}, L"01/02/24 03:04:05"},
        {{.date = tooLong.c_str(), .time = L""}, L""},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(text(unixTime(kSample, kHalf / 2), format), expected);
    }
}

TEST(AbsTime, TextRefusesWhatCannotBeShown) {
    EXPECT_THROW(text(AbsTime(), {.digits = 7}), exception::InvalidArgument);
    const AbsTime earliest = AbsTime::min() + AbsTime(1);
    for (const AbsTime time : {AbsTime::max(), earliest, AbsTime(1e17)}) {
        EXPECT_THROW(text(time, {}), exception::OutOfRange);
        EXPECT_THROW(text(time, {.digits = 3, .local = 1}), exception::OutOfRange);
    }

    // The C library breaks down years up to 2147485547, but prints only those that fit an int.
    constexpr int64_t kYear2147483648 = 67'767'976'233'532'800;
    constexpr int64_t kYear2147485547 = 67'768'036'160'140'800;
    const AbsTime lastShown = unixTime(kYear2147483648 - 1, fraction(0.996));
    EXPECT_EQ(text(lastShown, {.digits = 3}), L"2147483647-12-31 23:59:59.996");
    // That Tuesday's week, from Monday the 30th on, belongs to the year after.
    constexpr int64_t kDay = 86'400;
    EXPECT_EQ(text(unixTime(kYear2147483648 - 2 * kDay - 1), {.date = L"%G", .time = L""}),
              L"2147483647");
    EXPECT_EQ(text(lastShown, {.date = L"%%G %Y", .time = L"", .digits = 3}), L"%G 2147483647");
    const std::pair<AbsTime, Format> tooLate[] = {
        {unixTime(kYear2147483648), {}},
        {unixTime(kYear2147485547), {.digits = 1}},
        {lastShown, {}},
        {lastShown, {.digits = 2}},
        {lastShown, {.date = L"%G", .digits = 3}},
        {unixTime(kYear2147483648 - 2 * kDay), {.date = L"%_4g", .time = L""}},
        {unixTime(kYear2147483648 - 2 * kDay), {.date = L"%%%G", .time = L""}},
    };
    for (const auto& [time, format] : tooLate) {
        EXPECT_THROW(text(time, format), exception::OutOfRange) << format.digits;
    }
}

}  // namespace
}  // namespace ox::zud::osdep
