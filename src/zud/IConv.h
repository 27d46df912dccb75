#pragma once

#include <cstdint>

// Conversion between wide text and a named character set, through iconv.
//
// Bad text never fails: each unit that does not convert becomes one '?'. Conversion stops when the
// output is full. An unknown character set throws InvalidLocale. Every call opens a descriptor of
// its own, so calls share nothing and follow the process locale as it changes.

namespace ox::zud {

/// The character set of the current locale.
inline constexpr char kLocaleCharset[] = "";
inline constexpr char kAsciiCharset[] = "US-ASCII";

/// An upper bound of the characters that the bytes give.
uint32_t multiByteToWideSize(const char* first, const char* last, const char* charset);

/// `outEnd` is the end of the room on entry and the end of the text on return.
void multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                     wchar_t*& outEnd);
/// Returns the number of characters written.
uint32_t multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                         uint32_t room);
/// Also says how many of the characters written are a '?' in place of a unit that did not convert.
uint32_t multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                         uint32_t room, uint32_t& replaced);

/// An upper bound of the bytes that the characters give.
uint32_t wideToMultiByteSize(const wchar_t* first, const wchar_t* last, const char* charset);

void wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                     char*& outEnd);
uint32_t wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                         uint32_t room);
uint32_t wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                         uint32_t room, uint32_t& replaced);

}  // namespace ox::zud
