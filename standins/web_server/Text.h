#pragma once

#include <algorithm>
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

inline std::string utf8(const ws::String& text) {
    std::string bytes(ox::zud::wideToUtf8Size(text.begin(), text.end()), '\0');
    ox::zud::WideToUtf8(text.begin(), text.end(), bytes.data(), bytes.data() + bytes.size());
    return bytes;
}

}  // namespace wshost
