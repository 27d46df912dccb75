#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The pieces of INI syntax that reading and writing have to agree on.

namespace ox::ini {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

/// UTF-16 in both byte orders, which covers little-endian UTF-32, and big-endian UTF-32.
inline bool startsWithWideMark(std::string_view text) {
    using namespace std::string_view_literals;
    return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
           text.starts_with("\0\0\xFE\xFF"sv);
}

inline constexpr char kTrueText[] = "True";
inline constexpr char kFalseText[] = "False";
inline constexpr char kCommentStart = ';';
inline constexpr char kHeaderStart = '[';
inline constexpr char kHeaderEnd = ']';

inline std::string_view textOf(const char* text) noexcept {
    return text != nullptr ? text : "";
}

inline bool isLineEnd(char c) noexcept {
    return c == '\n' || c == '\r' || c == '\0';
}

std::string_view trim(std::string_view text) noexcept;

/// Negative, 0 or positive, after folding both sides to upper case.
int compareIgnoringCase(std::string_view a, std::string_view b) noexcept;

/// The characters that end a key under these ReadFlags.
std::string_view separators(uint32_t readFlags) noexcept;

/// The quote that a reader with these ReadFlags takes off the value, or 0.
char enclosingQuote(std::string_view value, uint32_t readFlags) noexcept;

std::string escape(std::string_view text);

/// Writes the decoded text, which is never longer, and a terminator. A malformed escape loses its
/// backslash and nothing else.
void unescape(std::string_view text, char* out) noexcept;

/// A long value is stored in pieces, under "Key Line0001", "Key Line0002" and so on.
struct PieceKey {
    static constexpr std::string_view kInfix = " Line";
    static constexpr size_t kMaxBaseLength = 255;

    /// Empty for an ordinary key. The result points into `key`.
    static std::optional<PieceKey> parse(std::string_view key) noexcept;

    std::string toString() const;

    /// Whether a reader joins this piece and those that follow it into one item.
    bool startsRun() const noexcept { return number == 1 && base.size() <= kMaxBaseLength; }

    std::string_view base;
    int32_t number;
};

bool startsRun(std::string_view key) noexcept;
bool continuesRun(std::string_view key) noexcept;

}  // namespace ox::ini
