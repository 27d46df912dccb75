#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "zud/String.h"

// Integers to text and back, in the bases 2 to 36 and whatever the locale is. Only base 10 has a
// sign: in the others a signed value stands for its bits. Every failure throws UnableToConvert.

namespace ox::zud::osdep {

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;

namespace detail {

inline constexpr uint32_t kDecimal = 10;

[[noreturn]] void throwUnableToConvert();

String formatInteger(uint64_t magnitude, bool negative, uint32_t base);

/// For char and wchar_t.
template <class Char>
uint64_t parseMagnitude(const Char* text, uint32_t length, uint32_t base, bool& negative,
                        bool strict, uint64_t maximum);

}  // namespace detail

/// Upper-case digits, without prefix or padding. The result is the only allocation.
template <Integer T>
String IntegerToString(T value, uint32_t base) {
    using Unsigned = std::make_unsigned_t<T>;
    const bool negative = base == detail::kDecimal && value < T{0};
    const auto bits = static_cast<Unsigned>(value);
    return detail::formatInteger(negative ? static_cast<Unsigned>(-bits) : bits, negative, base);
}

/// Reads an optional sign, in base 16 an optional "0x", and digits. Returns the magnitude, which
/// must fit the width of T.
template <Integer T, class Char>
std::make_unsigned_t<T> parseInteger(const Char* text, uint32_t length, uint32_t base,
                                     bool& negative, bool strict) {
    using Unsigned = std::make_unsigned_t<T>;
    return static_cast<Unsigned>(detail::parseMagnitude(text, length, base, negative, strict,
                                                        std::numeric_limits<Unsigned>::max()));
}

namespace detail {

template <Integer T, class Text>
T toInteger(const Text& text, uint32_t base, bool strict) {
    bool negative = false;
    const auto magnitude = parseInteger<T>(text.c_str(), text.size(), base, negative, strict);
    if (base != kDecimal) return static_cast<T>(magnitude);

    const auto value = static_cast<T>(negative ? -magnitude : magnitude);
    if (std::is_signed_v<T> && value != 0 && (value < T{0}) != negative) throwUnableToConvert();
    return value;
}

}  // namespace detail

/// The whole text must be the number. A negative one wraps round in an unsigned T.
template <Integer T>
T StringToInteger(const String& text, uint32_t base) {
    return detail::toInteger<T>(text, base, /*strict=*/true);
}

template <Integer T>
T StringToInteger(const ANSIString& text, uint32_t base) {
    return detail::toInteger<T>(text, base, /*strict=*/true);
}

/// Skips leading white space and ignores what follows the digits; no digits give 0. A number that
/// does not fit still throws.
template <Integer T>
T StringToIntegerLenient(const String& text, uint32_t base) {
    return detail::toInteger<T>(text, base, /*strict=*/false);
}

}  // namespace ox::zud::osdep
