#pragma once

#include <cstdarg>
#include <cstddef>

namespace ox::traceengine {

/// As vsnprintf into `size` bytes, NUL included, except that every text that a %s or %c, narrow or
/// wide, puts into the line is escaped: a control character becomes \n, \r, \t or \xHH, and a
/// backslash becomes \\. Text from a request (a URL, a value, a header, a file name) reaches trace
/// lines only as such an argument, so it can neither end a line nor start or overwrite one, while
/// the format, which is the caller's own text, stays as it is. A text that needs no escaping is
/// copied as it stands. Cuts the line where it is full, never inside an escape, and allocates
/// nothing.
void formatEscaped(char* out, size_t size, const char* format, va_list arguments) noexcept;

}  // namespace ox::traceengine
