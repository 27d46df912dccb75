#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "request_api/RequestAPI.h"

namespace {

constexpr size_t kEscapeLength = 3;  // "%xx"

std::string_view textOf(const char* input, int32_t length) {
    if (input == nullptr) return {};
    return {input, static_cast<size_t>(std::max(length, 0))};
}

/// By ASCII, not by the locale.
bool needsNoEscape(char c) {
    constexpr std::string_view kMarks = "!$&'()*+,-./:=?@_";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kMarks.find(c) != std::string_view::npos;
}

/// The byte that an escape at the start of `text` stands for.
std::optional<char> leadingEscape(std::string_view text) {
    if (text.size() < kEscapeLength || text.front() != '%') return std::nullopt;
    const char* end = text.data() + kEscapeLength;
    uint8_t byte = 0;
    if (std::from_chars(text.data() + 1, end, byte, 16).ptr != end) return std::nullopt;
    return static_cast<char>(byte);
}

}  // namespace

int32_t EscapeHTTPUrl_C_REST_OX_ROZU_(const char* input, int32_t length, char* output) {
    if (input == nullptr || output == nullptr || length == 0) return ws::codes::kArgumentWarning;
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (const char c : textOf(input, length)) {
        if (needsNoEscape(c)) {
            *output++ = c;
        } else {
            const auto byte = static_cast<uint8_t>(c);
            *output++ = '%';
            *output++ = kDigits[byte / 16];
            *output++ = kDigits[byte % 16];
        }
    }
    *output = '\0';
    return ws::codes::kSuccess;
}

int32_t UnescapeHTTPUrl_C_REST_OX_ROZU_(const char* input, int32_t length, char* output) {
    if (output == nullptr || length == 0) return ws::codes::kArgumentWarning;
    for (std::string_view rest = textOf(input, length); !rest.empty();) {
        const std::optional<char> escaped = leadingEscape(rest);
        *output++ = escaped.value_or(rest.front() == '+' ? ' ' : rest.front());
        rest.remove_prefix(escaped ? kEscapeLength : 1);
    }
    *output = '\0';
    return ws::codes::kSuccess;
}
