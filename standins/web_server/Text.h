#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "embed.h"

namespace wshost {

/// For the protocol's own words, which must not depend on the locale.
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

/// Returns what precedes the first separator, and leaves in `text` what follows it.
constexpr std::string_view takeUntil(std::string_view& text, char separator) {
    const std::string_view head = text.substr(0, text.find(separator));
    text.remove_prefix(std::min(head.size() + 1, text.size()));
    return head;
}

constexpr std::string_view trimmed(std::string_view text) {
    while (text.starts_with(' ') || text.starts_with('\t')) text.remove_prefix(1);
    while (text.ends_with(' ') || text.ends_with('\t')) text.remove_suffix(1);
    return text;
}

/// In the locale's character set, which is that of URLs and file names. Slow.
inline std::string narrow(const ws::String& text) {
    return std::string(ws::ANSIString(text).view());
}

/// Whether UTF-8 may hold it: a surrogate, or a value beyond U+10FFFF, makes strict clients refuse
/// the whole text.
constexpr bool isScalarValue(wchar_t c) {
    const auto value = static_cast<char32_t>(c);
    return value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF);
}

/// Always valid UTF-8: what is not a scalar value is sent as U+FFFD.
inline std::string utf8(const ws::String& text) {
    std::wstring scalars(text.begin(), text.end());
    std::replace_if(scalars.begin(), scalars.end(), std::not_fn(isScalarValue), L'\xFFFD');
    const wchar_t* const end = scalars.data() + scalars.size();
    std::string bytes(ox::zud::wideToUtf8Size(scalars.data(), end), '\0');
    ox::zud::WideToUtf8(scalars.data(), end, bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

}  // namespace wshost
