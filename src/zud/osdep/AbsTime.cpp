#include "zud/osdep/AbsTime.h"

#include <langinfo.h>

#include <array>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <string_view>

#include "zud/Exception.h"

namespace ox::zud::osdep {
namespace {

static_assert(sizeof(time_t) == sizeof(int64_t), "build with _TIME_BITS=64");

constexpr double kFractionsPerSecond = 0x1p64;
constexpr uint64_t kHalfSecond = uint64_t{1} << 63;
constexpr std::array<uint32_t, 7> kScaleForDigits = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};
constexpr size_t kTextCapacity = 512;
/// strftime prints tm_year + kTmYearBase as an int, so a later year would print as a negative one.
constexpr int kTmYearBase = 1900;
constexpr int kLastPrintableTmYear = INT_MAX - kTmYearBase;

/// False for a NaN too.
bool isInRange(double seconds) {
    return std::fabs(seconds) < 0x1p63;
}

/// `seconds` is in [0, 1).
uint64_t toFraction(double seconds) {
    return static_cast<uint64_t>(seconds * kFractionsPerSecond);
}

/// In [0, 1], since the last fractions round up.
double fractionAsDouble(const AbsTime& time) {
    return static_cast<double>(time.fraction()) / kFractionsPerSecond;
}

AbsTime fromDouble(double seconds) {
    if (!isInRange(seconds)) return std::signbit(seconds) ? AbsTime::min() : AbsTime::max();
    double whole = 0;
    const double fraction = std::modf(std::fabs(seconds), &whole);
    Int128 value = Int128::fromParts(static_cast<int64_t>(whole), toFraction(fraction));
    if (seconds < 0) value.negate();
    return value;
}

AbsTime fromSum(double a, double b) {
    if (!isInRange(a) || !isInRange(b) || !isInRange(a + b)) return fromDouble(a + b);
    return fromDouble(a) + fromDouble(b);
}

/// The last second of all has no next one.
int64_t nextSecond(int64_t seconds) {
    return seconds == INT64_MAX ? seconds : seconds + 1;
}

/// A time as it is printed: whole seconds, and the number that the fraction digits show.
struct RoundedTime {
    int64_t seconds;
    uint32_t fraction;
};

RoundedTime roundToDigits(const AbsTime& time, uint32_t digits) {
    const uint32_t scale = kScaleForDigits[digits];
    const auto fraction = static_cast<uint32_t>(std::floor(0.5 + fractionAsDouble(time) * scale));
    if (fraction >= scale) return {nextSecond(time.integerPart()), 0};
    return {time.integerPart(), fraction};
}

const char* decimalPoint(uint32_t mode) {
    switch (mode) {
        case kDecimalPeriod: return ".";
        case kDecimalComma: return ",";
        default: return nl_langinfo(RADIXCHAR);  // localeconv() is not thread-safe
    }
}

/// strftime's flags, field width and modifiers, which may stand between a % and its conversion.
constexpr std::string_view kDirectiveFlags = "_-0^#123456789EO";

template <typename Char>
bool isDirectiveFlag(Char c) {
    return static_cast<uint32_t>(c) < 0x80 &&
           kDirectiveFlags.find(static_cast<char>(c)) != std::string_view::npos;
}

/// Calls `visit(percent, conversion)` for each strftime directive of the format, with the
/// positions of the % that opens it and of its conversion character. "%%" is one directive,
/// whose conversion is the second %, so an escaped percent sign never opens another. A directive
/// that the format's end cuts short is not visited.
template <typename Char, typename Visit>
void forEachDirective(std::basic_string_view<Char> format, Visit visit) {
    for (size_t at = format.find(Char{'%'}); at < format.size(); at = format.find(Char{'%'}, at)) {
        const size_t percent = at++;
        while (at < format.size() && isDirectiveFlag(format[at])) ++at;
        if (at == format.size()) return;
        visit(percent, at++);
    }
}

/// Puts the fraction text directly after each %S and %#S of the format.
void insertFraction(String& format, uint32_t fraction, uint32_t digits, uint32_t pointMode) {
    std::array<wchar_t, 32> text{};
    std::swprintf(text.data(), text.size(), L"%s%0*u", decimalPoint(pointMode),
                  static_cast<int>(digits), fraction);

    const String::View source = format.view();
    String result;
    size_t copied = 0;
    forEachDirective(source, [&](size_t percent, size_t conversion) {
        const String::View flags = source.substr(percent + 1, conversion - percent - 1);
        if (source[conversion] != L'S' || !(flags.empty() || flags == L"#")) return;
        result.append(source.substr(copied, conversion + 1 - copied)).append(text.data());
        copied = conversion + 1;
    });
    result.append(source.substr(copied));
    format.swap(result);
}

String joinWithBlank(const String& first, const String& second) {
    if (first.empty() || second.empty()) return first + second;
    return String(first, L' ').append(second);
}

tm breakDown(int64_t seconds, bool localTime) {
    time_t sinceEpoch = 0;
    tm fields{};
    const bool brokenDown =
        !__builtin_sub_overflow(seconds, AbsTime::kEpochOffsetSeconds, &sinceEpoch) &&
        (localTime ? localtime_r(&sinceEpoch, &fields) : gmtime_r(&sinceEpoch, &fields)) != nullptr;
    if (!brokenDown || fields.tm_year > kLastPrintableTmYear) throwHere(exception::OutOfRange());
    if (!localTime) fields.tm_isdst = -1;
    return fields;
}

/// Whether the format asks for the year that a date's week belongs to (%G, %g), with any of
/// strftime's flags, width and modifiers between the % and the conversion.
bool printsWeekBasedYear(std::string_view format) {
    bool found = false;
    forEachDirective(format, [&](size_t, size_t conversion) {
        found = found || format[conversion] == 'G' || format[conversion] == 'g';
    });
    return found;
}

/// Whether the week of a date in late December already belongs to the next year: its Thursday
/// falls in January.
bool weekBelongsToNextYear(const tm& fields) {
    constexpr int kDecember = 11;
    constexpr int kFirstDayOfANextYearsWeek = 29;
    const int daysSinceMonday = (fields.tm_wday + 6) % 7;
    return fields.tm_mon == kDecember &&
           fields.tm_mday - daysSinceMonday >= kFirstDayOfANextYearsWeek;
}

/// strftime prints its years as an int, the week-based one too.
void requirePrintableYears(const tm& fields, std::string_view format) {
    if (fields.tm_year == kLastPrintableTmYear && weekBelongsToNextYear(fields) &&
        printsWeekBasedYear(format)) {
        throwHere(exception::OutOfRange());
    }
}

String localeFormat(const wchar_t* conversion) {
    std::setlocale(LC_TIME, "");
    return conversion;
}

}  // namespace

AbsTime::AbsTime(double seconds) : AbsTime(fromDouble(seconds)) {}

AbsTime::AbsTime(double seconds, double moreSeconds) : AbsTime(fromSum(seconds, moreSeconds)) {}

AbsTime AbsTime::now() noexcept {
    timespec clock{};
    clock_gettime(CLOCK_REALTIME, &clock);
    return fromParts(clock.tv_sec + kEpochOffsetSeconds,
                     toFraction(static_cast<double>(clock.tv_nsec) / 1e9));
}

double AbsTime::fractionalSeconds() const noexcept {
    const double seconds = fractionAsDouble(*this);
    return 1.0 - seconds <= DBL_EPSILON ? 0.0 : seconds;
}

int64_t AbsTime::truncatedSeconds() const noexcept {
    return isNegative() && fraction() != 0 ? integerPart() + 1 : integerPart();
}

int64_t AbsTime::roundedSeconds() const noexcept {
    const bool up = fraction() > kHalfSecond || (fraction() == kHalfSecond && isIntegerPartOdd());
    return up ? nextSecond(integerPart()) : integerPart();
}

void AbsTimeToString(String& out, AbsTime time, const wchar_t* dateFormat,
                     const wchar_t* timeFormat, uint32_t fractionDigits, int32_t localTime,
                     bool timeFirst, const wchar_t* suffix, uint32_t decimalPointMode) {
    if (fractionDigits >= kScaleForDigits.size()) throwHere(exception::InvalidArgument());
    if (time == AbsTime::min()) {
        out = L"";
        return;
    }

    const String datePart = dateFormat != nullptr ? dateFormat : localeDateFormat();
    String timePart = timeFormat != nullptr ? timeFormat : localeTimeFormat();
    if (suffix != nullptr && !timePart.empty()) timePart = joinWithBlank(timePart, suffix);

    int64_t seconds = fractionDigits == 0 ? time.roundedSeconds() : time.integerPart();
    if (fractionDigits > 0 && !timePart.empty()) {
        const RoundedTime rounded = roundToDigits(time, fractionDigits);
        insertFraction(timePart, rounded.fraction, fractionDigits, decimalPointMode);
        seconds = rounded.seconds;
    }

    const ANSIString format(timeFirst ? joinWithBlank(timePart, datePart)
                                      : joinWithBlank(datePart, timePart));
    const tm fields = breakDown(seconds, localTime != 0);
    requirePrintableYears(fields, format.view());
    std::array<char, kTextCapacity> text;
    const size_t length = std::strftime(text.data(), text.size(), format.c_str(), &fields);
    out.assign(text.data(), static_cast<uint32_t>(length));
}

String localeDateFormat() {
    return localeFormat(L"%x");
}

String localeTimeFormat() {
    return localeFormat(L"%X");
}

}  // namespace ox::zud::osdep
