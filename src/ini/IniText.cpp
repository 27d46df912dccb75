/*
 * Trims, compares, quotes and escapes text, and takes apart and builds the numbered keys of long
 * values. The functions keep no state. Views from trim and PieceKey::parse point into the caller's
 * text, which must outlive them.
 */
#include "ini/IniText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ini/IniFile.h"
#include "zud/Digits.h"

namespace ox::ini {
namespace {

bool isSpace(char c) {
    // The cast is needed because bytes from 0x80 up are negative where char is signed, and isspace
    // is undefined for those.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int upper(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}

/// Decodes the escape at the start of `text`, whose backslash is already gone, and steps over it.
char takeEscape(std::string_view& text) {
    // The text must not be empty, which unescape() checks first.
    const char kind = text.front();
    text.remove_prefix(1);
    if (kind == 'n') return '\n';
    if (kind == 't') return '\t';
    // "\x41" gives 'A'. Without valid hex digits the 'x' itself is returned, as is any other
    // character, which also covers the escaped quote and backslash.
    if (uint8_t byte = 0; kind == 'x' && zud::takeHex(text, byte)) return static_cast<char>(byte);
    return kind;
}

void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // A carriage return becomes "\x0d" here, so it cannot end the line in a written file.
    if (std::iscntrl(byte) == 0) {
        out += c;
        return;
    }
    char code[sizeof "\\xff"];
    std::snprintf(code, sizeof code, "\\x%02x", byte);
    out += code;
}

}  // namespace

std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

int compareIgnoringCase(std::string_view a, std::string_view b) noexcept {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i] && upper(a[i]) != upper(b[i])) return upper(a[i]) - upper(b[i]);
    }
    // Where one text begins the other, the shorter comes first: "ab" against "ABC" gives 0 - 1 =
    // -1.
    return int{a.size() > common} - int{b.size() > common};
}

std::string_view separators(uint32_t readFlags) noexcept {
    return (readFlags & kRelaxedSyntax) != 0 ? "=:" : "=";
}

char enclosingQuote(std::string_view value, uint32_t readFlags) noexcept {
    // A lone quote is both front and back, so without the size test it would count as a pair.
    if (value.size() < 2 || value.front() != value.back()) return 0;
    if (value.front() == '"' && (readFlags & kStripDoubleQuotes) != 0) return '"';
    if (value.front() == '\'' && (readFlags & kStripSingleQuotes) != 0) return '\'';
    return 0;
}

std::string escape(std::string_view text) {
    std::string escaped;
    for (const char c : text) appendEscaped(escaped, c);
    return escaped;
}

// The buffer needs text.size() + 1 bytes. A single backslash at the very end is dropped.
void unescape(std::string_view text, char* out) noexcept {
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        if (c != '\\') {
            *out++ = c;
        } else if (!text.empty()) {
            *out++ = takeEscape(text);
        }
    }
    *out = '\0';
}

std::optional<PieceKey> PieceKey::parse(std::string_view key) noexcept {
    // The infix must match in letter case. "Key Line12" gives base "Key" and number 12, while "Key
    // line12" is an ordinary key.
    const size_t infix = key.find(kInfix);
    if (infix == std::string_view::npos) return std::nullopt;
    const std::string_view digits = key.substr(infix + kInfix.size());
    int32_t number = 0;
    if (digits.starts_with('-') || !zud::parseWhole(digits, number)) return std::nullopt;
    return PieceKey{key.substr(0, infix), number};
}

std::string PieceKey::toString() const {
    char digits[sizeof "-2147483648"];
    // Four digits are a minimum: 7 gives "0007" and 12345 stays whole. The buffer fits the longest
    // int32_t.
    std::snprintf(digits, sizeof digits, "%04d", number);
    return std::string(base).append(kInfix).append(digits);
}

bool startsRun(std::string_view key) noexcept {
    const auto piece = PieceKey::parse(key);
    return piece && piece->startsRun();
}

bool continuesRun(std::string_view key) noexcept {
    const auto piece = PieceKey::parse(key);
    // Number 1 begins a new run instead. If its base is too long for startsRun(), the key neither
    // starts nor continues one.
    return piece && piece->number != 1;
}

}  // namespace ox::ini
