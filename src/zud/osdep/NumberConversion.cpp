#include "zud/osdep/NumberConversion.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "zud/Exception.h"
#include "zud/osdep/CharacterAttributes.h"

namespace ox::zud::osdep::detail {
namespace {

constexpr uint32_t kMinBase = 2;
constexpr uint32_t kMaxBase = 36;
constexpr uint32_t kHexadecimal = 16;

/// The digits of the largest number in base 2. No number with a sign is nearly as long.
constexpr size_t kMaxLength = std::numeric_limits<uint64_t>::digits;

void requireBase(uint32_t base) {
    if (base < kMinBase || base > kMaxBase) throwUnableToConvert();
}

/// kMaxBase for a character that is a digit in no base.
template <class Char>
uint32_t digitValue(const CharacterAttributes& attributes, Char c) {
    if (attributes.isDigit(c)) return c - '0';
    return attributes.isAlnum(c) ? attributes.toUpper(c) - 'A' + kDecimal : kMaxBase;
}

/// Returns whether the sign was a minus.
template <class Char>
bool skipSignAndPrefix(std::basic_string_view<Char>& text, uint32_t base) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (base == kHexadecimal && text.size() > 2 && text[0] == '0' &&
        (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    return negative;
}

}  // namespace

void throwUnableToConvert() {
    throwHere(exception::UnableToConvert());
}

String formatInteger(uint64_t magnitude, bool negative, uint32_t base) {
    requireBase(base);
    std::array<char, kMaxLength> narrow;
    char* end = narrow.data();
    if (negative) *end++ = '-';

    // The target has no instruction for a 64-bit division, and most numbers need none.
    const auto radix = static_cast<int>(base);
    end = magnitude <= UINT32_MAX
              ? std::to_chars(end, narrow.end(), static_cast<uint32_t>(magnitude), radix).ptr
              : std::to_chars(end, narrow.end(), magnitude, radix).ptr;

    String text(static_cast<uint32_t>(end - narrow.data()), L'\0');
    std::transform(narrow.data(), end, text.begin(),
                   [](char c) { return static_cast<wchar_t>(c >= 'a' ? c - 'a' + 'A' : c); });
    return text;
}

template <class Char>
uint64_t parseMagnitude(const Char* text, uint32_t length, uint32_t base, bool& negative,
                        bool strict, uint64_t maximum) {
    requireBase(base);
    static const CharacterAttributes attributes;
    std::basic_string_view<Char> rest(text, length);
    while (!strict && !rest.empty() && attributes.isSpace(rest.front())) rest.remove_prefix(1);
    negative = skipSignAndPrefix(rest, base);
    if (strict && rest.empty()) throwUnableToConvert();

    uint64_t value = 0;
    for (const Char c : rest) {
        const uint32_t digit = digitValue(attributes, c);
        if (digit >= base) {
            if (strict) throwUnableToConvert();
            break;
        }
        if (__builtin_mul_overflow(value, base, &value) ||
            __builtin_add_overflow(value, digit, &value) || value > maximum) {
            throwUnableToConvert();
        }
    }
    return value;
}

template uint64_t parseMagnitude(const char*, uint32_t, uint32_t, bool&, bool, uint64_t);
template uint64_t parseMagnitude(const wchar_t*, uint32_t, uint32_t, bool&, bool, uint64_t);

}  // namespace ox::zud::osdep::detail
