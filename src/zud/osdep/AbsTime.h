#pragma once

#include <cstdint>

#include "zud/Int128.h"
#include "zud/String.h"

namespace ox::zud::osdep {

/// A point in time, in seconds since 1904-01-01 00:00:00 UTC, or the distance between two. It has
/// the layout of the engine's timestamps, and the arithmetic and order of Int128.
class AbsTime : public Int128 {
public:
    /// From 1904 to the epoch of the C library, 1970.
    static constexpr int64_t kEpochOffsetSeconds = 2'082'844'800;

    /// The minimum, which also stands for an unset time.
    constexpr AbsTime() : Int128(int64_t{INT64_MIN}) {}
    constexpr AbsTime(const Int128& value) : Int128(value) {}
    constexpr explicit AbsTime(int32_t seconds) : Int128(int64_t{seconds}) {}

    /// What is too large, infinite or not a number gives min() or max(), according to its sign.
    explicit AbsTime(double seconds);
    /// The sum of two doubles, without the loss of adding them as doubles.
    AbsTime(double seconds, double moreSeconds);

    static constexpr AbsTime min() { return {}; }
    static constexpr AbsTime max() { return fromParts(INT64_MAX, UINT64_MAX); }

    /// The wall clock, which may jump. Allocates nothing.
    static AbsTime now() noexcept;

    /// In [0, 1): a fraction that a double can hardly tell from 1 gives 0.
    double fractionalSeconds() const noexcept;

    /// Towards zero.
    int64_t truncatedSeconds() const noexcept;
    /// The nearest second; of two, the even one.
    int64_t roundedSeconds() const noexcept;

    /// Whether the interval from `start` to `end` lies within the other one, ends included.
    static constexpr bool isIntervalWithin(const AbsTime& start, const AbsTime& end,
                                           const AbsTime& outerStart, const AbsTime& outerEnd) {
        return outerStart <= start && end <= outerEnd;
    }
};

static_assert(sizeof(AbsTime) == 16);

// Values of AbsTimeToString's `decimalPointMode`. Any other means the locale's, too.
inline constexpr uint32_t kLocaleDecimalPoint = 0;
inline constexpr uint32_t kDecimalPeriod = 1;
inline constexpr uint32_t kDecimalComma = 2;

/// Writes a date part and a time part with a blank between them. AbsTime::min() gives the empty
/// text, and so does a result of 512 bytes or more.
///
/// The formats are strftime's: null stands for the locale's own, and an empty one leaves its part
/// out. `suffix`, which may be null, follows the time part after a blank. The time is rounded to
/// `fractionDigits`, which follow each %S of the time part; more than 6 throw InvalidArgument.
/// `localTime` is 0 for UTC. A year that the C library cannot break down or print throws
/// OutOfRange.
void AbsTimeToString(String& out, AbsTime time, const wchar_t* dateFormat,
                     const wchar_t* timeFormat, uint32_t fractionDigits, int32_t localTime,
                     bool timeFirst, const wchar_t* suffix, uint32_t decimalPointMode);

// The strftime formats of the locale. Both set the process's LC_TIME from the environment, which is
// not safe while other threads use the locale.
String localeDateFormat();
String localeTimeFormat();

}  // namespace ox::zud::osdep
