#pragma once

#include <cstdint>

// The library's own UTF-8 codec. It covers all 31-bit values, in sequences of up to six bytes, and
// lets surrogates through. An overlong, malformed or cut sequence throws InvalidSequence.

namespace ox::zud {

/// Returns the length of the sequence at `bytes`, which must be there in full.
uint32_t utf8DecodeOne(wchar_t& codePoint, const char* bytes, bool countOnly);

/// Returns the position after the first sequence. An empty range gives the code point 0.
const char* utf8DecodeNext(const char* first, const char* last, wchar_t& codePoint);

uint32_t utf8CountChars(const char* first, const char* last);

/// Returns the end of the text written. Throws InvalidArgument for an output that is null or ends
/// before it begins, and BufferOverflow for one that is too small.
wchar_t* Utf8ToWide(const char* first, const char* last, wchar_t* out, const wchar_t* outEnd);

/// Negative, 0 or positive, comparing code points folded to upper case by the "C" locale.
int compareUtf8(const char* first1, const char* last1, const char* first2, const char* last2);

inline constexpr int kUtf8CannotEncode = -1;
inline constexpr int kUtf8NoRoom = -2;

/// Returns the length of the sequence, kUtf8CannotEncode or kUtf8NoRoom.
int wideToUtf8EncodeOne(char* out, const char* outEnd, wchar_t codePoint, bool countOnly);

uint32_t wideToUtf8Size(const wchar_t* first, const wchar_t* last);
/// Counts only the leading sequences that fit into `limit` bytes.
uint32_t wideToUtf8Size(const wchar_t* first, const wchar_t* last, uint32_t limit);
/// With the length prefix of a String's byte form.
uint32_t wideToUtf8SizeWithPrefix(const wchar_t* first, const wchar_t* last);

/// As Utf8ToWide. A value that cannot be encoded becomes '?'.
char* WideToUtf8(const wchar_t* first, const wchar_t* last, char* out, const char* outEnd);

}  // namespace ox::zud
