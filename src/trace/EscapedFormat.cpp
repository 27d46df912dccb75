#include "trace/EscapedFormat.h"

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace ox::traceengine {
namespace {

/// The longest conversion that a format of this system holds, with room to spare.
constexpr size_t kLongestDirective = 32;

/// The most bytes that one number, a pointer or an error text is given, padding included: as
/// much as a whole trace line holds.
constexpr size_t kLongestFormatted = 512;

constexpr char kHexDigits[] = "0123456789ABCDEF";

/// The bytes written so far. A piece that must stay whole and does not fit ends the line.
class Line {
public:
    Line(char* out, size_t size) noexcept : next_(out), end_(out + size - 1) {}

    void finish() noexcept { *next_ = '\0'; }

    void put(const char* bytes, size_t count) noexcept {
        count = std::min(count, static_cast<size_t>(end_ - next_));
        std::memcpy(next_, bytes, count);
        next_ += count;
    }

    void putWhole(const char* bytes, size_t count) noexcept {
        if (count > static_cast<size_t>(end_ - next_)) end_ = next_;
        put(bytes, count);
    }

    void pad(int count) noexcept {
        for (; count > 0 && next_ < end_; --count) *next_++ = ' ';
    }

private:
    char* next_;
    char* end_;  // the place of the terminating NUL
};

bool needsEscape(uint32_t c) noexcept {
    return c < 0x20 || c == 0x7F || c == '\\';
}

/// Two or four bytes.
size_t escape(uint32_t c, char (&out)[4]) noexcept {
    out[0] = '\\';
    switch (c) {
        case '\n': out[1] = 'n'; return 2;
        case '\r': out[1] = 'r'; return 2;
        case '\t': out[1] = 't'; return 2;
        case '\\': out[1] = '\\'; return 2;
        default:
            out[1] = 'x';
            out[2] = kHexDigits[c >> 4];
            out[3] = kHexDigits[c & 0xF];
            return 4;
    }
}

/// Gives `emit` the escaped text in pieces: (bytes, count, whether the piece must stay whole).
template <class Emit>
void escapeBytes(std::string_view text, Emit emit) noexcept {
    while (!text.empty()) {
        size_t plain = 0;
        while (plain < text.size() && !needsEscape(static_cast<unsigned char>(text[plain]))) {
            ++plain;
        }
        emit(text.data(), plain, false);
        text.remove_prefix(plain);
        if (text.empty()) break;
        char escaped[4];
        emit(escaped, escape(static_cast<unsigned char>(text[0]), escaped), true);
        text.remove_prefix(1);
    }
}

/// A character in the locale's character set, as %ls gives it; one that the set cannot hold
/// becomes '?'. Returns the number of bytes.
size_t toLocale(wchar_t c, char (&bytes)[MB_LEN_MAX], std::mbstate_t& state) noexcept {
    if (const size_t count = std::wcrtomb(bytes, c, &state); count != static_cast<size_t>(-1)) {
        return count;
    }
    state = {};
    bytes[0] = '?';
    return 1;
}

/// Each character in the locale's character set.
template <class Emit>
void escapeWide(std::wstring_view text, Emit emit) noexcept {
    std::mbstate_t state{};
    for (const wchar_t c : text) {
        char bytes[MB_LEN_MAX];
        if (needsEscape(static_cast<uint32_t>(c))) {
            char escaped[4];
            emit(escaped, escape(static_cast<uint32_t>(c), escaped), true);
        } else {
            emit(bytes, toLocale(c, bytes, state), true);
        }
    }
}

/// The leading characters of `text` whose bytes in the locale's character set fit `room`, as the
/// precision of %ls takes them: it counts bytes, not characters, and never ends inside one. Reads
/// no character once the room is full, so the text needs no terminating null character then.
std::wstring_view fitting(const wchar_t* text, size_t room) noexcept {
    std::mbstate_t state{};
    size_t count = 0;
    for (char bytes[MB_LEN_MAX]; room > 0 && text[count] != L'\0'; ++count) {
        const size_t size = toLocale(text[count], bytes, state);
        if (size > room) break;
        room -= size;
    }
    return {text, count};
}

/// One conversion of a format: the text from its '%' to its conversion character.
struct Directive {
    char text[kLongestDirective + 1] = "%";
    size_t size = 1;
    bool leftAligned = false;
    int width = 0;
    int precision = -1;  // none
    char length[3] = "";
    char conversion = '\0';
    int stars[2] = {};
    int starCount = 0;

    bool add(char c) noexcept {
        if (size == kLongestDirective) return false;
        text[size++] = c;
        text[size] = '\0';
        return true;
    }
};

/// Takes the arguments in order. A copy of the caller's list, so that helpers can share it.
struct Arguments {
    va_list list;

    int nextInt() { return va_arg(list, int); }
};

/// Reads the conversion at `format`, just past its '%', and the arguments of its '*'s. Returns the
/// place after it, or null for a conversion too long to be one.
const char* readDirective(const char* format, Directive& directive, Arguments& arguments) {
    const auto takeStar = [&](int& field) {
        field = directive.stars[directive.starCount++] = arguments.nextInt();
        return directive.add('*');
    };
    for (; std::strchr("-+ #0'I", *format) != nullptr && *format != '\0'; ++format) {
        directive.leftAligned |= *format == '-';
        if (!directive.add(*format)) return nullptr;
    }
    if (*format == '*') {
        if (!takeStar(directive.width)) return nullptr;
        ++format;
        if (directive.width < 0) directive.leftAligned = true;
        directive.width = directive.width < 0 ? -directive.width : directive.width;
    }
    for (; *format >= '0' && *format <= '9'; ++format) {
        directive.width = directive.width * 10 + (*format - '0');
        if (!directive.add(*format)) return nullptr;
    }
    if (*format == '.') {
        if (!directive.add(*format++)) return nullptr;
        directive.precision = 0;
        if (*format == '*') {
            if (!takeStar(directive.precision)) return nullptr;
            ++format;
        }
        for (; *format >= '0' && *format <= '9'; ++format) {
            directive.precision = directive.precision * 10 + (*format - '0');
            if (!directive.add(*format)) return nullptr;
        }
    }
    for (size_t i = 0; std::strchr("hlLqjzZt", *format) != nullptr && *format != '\0'; ++format) {
        if (i == 2 || !directive.add(*format)) return nullptr;
        directive.length[i++] = *format;
    }
    if (*format == '\0' || !directive.add(*format)) return nullptr;
    directive.conversion = *format;
    return format + 1;
}

/// A conversion that gives no text from outside: a number, a pointer, %m. The directive is one
/// of the caller's own, which the compiler has checked against its arguments.
template <class Value>
void putFormatted(Line& line, const Directive& directive, Value value) {
    char bytes[kLongestFormatted];
    int size = 0;
    switch (directive.starCount) {
        case 0: size = std::snprintf(bytes, sizeof bytes, directive.text, value); break;
        case 1:
            size = std::snprintf(bytes, sizeof bytes, directive.text, directive.stars[0], value);
            break;
        default:
            size = std::snprintf(bytes, sizeof bytes, directive.text, directive.stars[0],
                                 directive.stars[1], value);
    }
    if (size > 0) line.put(bytes, std::min(static_cast<size_t>(size), sizeof bytes - 1));
}

/// Pads the escaped text to the width of the conversion.
template <class Escape>
void putText(Line& line, const Directive& directive, Escape escapeText) {
    int size = 0;
    if (directive.width > 0) {
        escapeText([&](const char*, size_t count, bool) { size += static_cast<int>(count); });
    }
    if (!directive.leftAligned) line.pad(directive.width - size);
    escapeText([&](const char* bytes, size_t count, bool whole) {
        whole ? line.putWhole(bytes, count) : line.put(bytes, count);
    });
    if (directive.leftAligned) line.pad(directive.width - size);
}

bool isLength(const Directive& directive, std::string_view length) {
    return directive.length == length;
}

template <class Signed, class Unsigned>
void putInteger(Line& line, const Directive& directive, Arguments& arguments) {
    const bool isSigned = directive.conversion == 'd' || directive.conversion == 'i';
    if (isSigned) return putFormatted(line, directive, va_arg(arguments.list, Signed));
    putFormatted(line, directive, va_arg(arguments.list, Unsigned));
}

void putConversion(Line& line, const Directive& directive, Arguments& arguments) {
    const bool isLong = isLength(directive, "l");
    const bool isWide =
        isLong || directive.conversion == 'S' || directive.conversion == 'C';  // %ls, %lc
    switch (directive.conversion) {
        case '%': return line.put("%", 1);
        case 's':
        case 'S':
            if (isWide) {
                const wchar_t* text = va_arg(arguments.list, const wchar_t*);
                if (text == nullptr) text = L"(null)";
                const std::wstring_view view =
                    directive.precision >= 0 ? fitting(text, directive.precision) : text;
                return putText(line, directive, [&](auto emit) { escapeWide(view, emit); });
            } else {
                const char* text = va_arg(arguments.list, const char*);
                if (text == nullptr) text = "(null)";
                const size_t size = directive.precision >= 0 ? strnlen(text, directive.precision)
                                                             : std::strlen(text);
                return putText(line, directive, [&](auto emit) {
                    escapeBytes({text, size}, emit);
                });
            }
        case 'c':
        case 'C':
            if (isWide) {
                const wchar_t c = static_cast<wchar_t>(va_arg(arguments.list, wint_t));
                return putText(line, directive, [&](auto emit) { escapeWide({&c, 1}, emit); });
            } else {
                const char c = static_cast<char>(va_arg(arguments.list, int));
                return putText(line, directive, [&](auto emit) { escapeBytes({&c, 1}, emit); });
            }
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (isLong) return putInteger<long, unsigned long>(line, directive, arguments);
            if (isLength(directive, "ll") || isLength(directive, "q") || isLength(directive, "L")) {
                return putInteger<long long, unsigned long long>(line, directive, arguments);
            }
            if (isLength(directive, "j"))
                return putInteger<intmax_t, uintmax_t>(line, directive, arguments);
            if (isLength(directive, "z") || isLength(directive, "Z")) {
                return putInteger<ssize_t, size_t>(line, directive, arguments);
            }
            if (isLength(directive, "t"))
                return putInteger<ptrdiff_t, size_t>(line, directive, arguments);
            return putInteger<int, unsigned>(line, directive, arguments);  // hh and h are promoted
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (isLength(directive, "L")) {
                return putFormatted(line, directive, va_arg(arguments.list, long double));
            }
            return putFormatted(line, directive, va_arg(arguments.list, double));
        case 'p': return putFormatted(line, directive, va_arg(arguments.list, void*));
        case 'm': return putFormatted(line, directive, 0);                   // takes no argument
        case 'n': static_cast<void>(va_arg(arguments.list, void*)); return;  // writes nothing
        default: return line.put(directive.text, directive.size);
    }
}

}  // namespace

void formatEscaped(char* out, size_t size, const char* format, va_list given) noexcept {
    if (size == 0) return;
    Line line(out, size);
    Arguments arguments;
    va_copy(arguments.list, given);
    while (*format != '\0') {
        const char* percent = std::strchr(format, '%');
        if (percent == nullptr) percent = format + std::strlen(format);
        line.put(format, static_cast<size_t>(percent - format));
        if (*percent == '\0') break;

        Directive directive;
        format = readDirective(percent + 1, directive, arguments);
        if (format == nullptr) break;
        putConversion(line, directive, arguments);
    }
    va_end(arguments.list);
    line.finish();
}

}  // namespace ox::traceengine
