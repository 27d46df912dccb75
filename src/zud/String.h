#pragma once

#include "zud/StringBase.h"

namespace ox::zud {

/// UTF-32: the text type of names, paths, messages and terminal values.
using String = StringBase<wchar_t, char, wchar_t>;

/// Bytes in the character set of the current locale: what the C library, files and the engine take.
using ANSIString = StringBase<char, wchar_t, wchar_t>;

using UTF8String = StringBase<char, wchar_t, Utf8Encoding>;
using ASCIIString = StringBase<char, wchar_t, AsciiEncoding>;

extern template class StringBase<wchar_t, char, wchar_t>;
extern template class StringBase<char, wchar_t, wchar_t>;
extern template class StringBase<char, wchar_t, Utf8Encoding>;
extern template class StringBase<char, wchar_t, AsciiEncoding>;

}  // namespace ox::zud
