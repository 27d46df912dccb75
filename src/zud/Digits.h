#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

// Strict readers of ASCII digits: no white space, no "+", no prefix, and no regard to the locale.
// They change nothing when they fail.

namespace ox::zud {

/// Reads a text that is one decimal number within the range of `Integer`, and nothing else.
template <class Integer>
bool parseWhole(std::string_view text, Integer& value) noexcept {
    const char* end = text.data() + text.size();
    Integer parsed{};
    const auto result = std::from_chars(text.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end) return false;
    value = parsed;
    return true;
}

/// -1 for what is not a hexadecimal digit.
template <class Char>
constexpr int hexDigitValue(Char c) noexcept {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A') + 10;
    return -1;
}

/// Takes `expected` off the front of `text`.
template <class Char>
bool takeCharacter(std::basic_string_view<Char>& text, char expected) noexcept {
    if (!text.starts_with(static_cast<Char>(expected))) return false;
    text.remove_prefix(1);
    return true;
}

/// Takes two hexadecimal digits for each byte of `value` off the front of `text`.
template <class Char, class Unsigned>
bool takeHex(std::basic_string_view<Char>& text, Unsigned& value) noexcept {
    constexpr size_t kDigits = 2 * sizeof(Unsigned);
    if (text.size() < kDigits) return false;
    Unsigned parsed = 0;
    for (size_t i = 0; i < kDigits; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) return false;
        parsed = static_cast<Unsigned>(parsed << 4 | digit);
    }
    value = parsed;
    text.remove_prefix(kDigits);
    return true;
}

}  // namespace ox::zud
