/*
 * Decodes UTF-8 one sequence at a time. The lead byte alone gives a sequence's length, and
 * utf8DecodeNext checks that length against the range before utf8DecodeOne, which takes no end
 * pointer, reads the remaining bytes. Counting, converting and comparing are loops over
 * utf8DecodeNext, so they share its checks.
 */
#include <algorithm>
#include <bit>

#include "zud/Exception.h"
#include "zud/SafeInteger.h"
#include "zud/Utf8.h"
#include "zud/osdep/CharacterAttributes.h"

namespace ox::zud {
namespace {

/// By the length of a sequence, the least value that needs it. A smaller one is overlong.
constexpr uint32_t kLeastValue[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

// The number of leading one bits is the length, except that ASCII has none and takes one byte. A
// single one marks a continuation byte, which cannot start a sequence.
uint32_t sequenceLength(char lead) {
    const int ones = std::countl_one(static_cast<uint8_t>(lead));
    if (ones == 1 || ones > 6) throwHere(exception::InvalidSequence());
    return std::max(ones, 1);
}

}  // namespace

uint32_t utf8DecodeOne(wchar_t& codePoint, const char* bytes, bool countOnly) {
    const uint32_t length = sequenceLength(bytes[0]);
    // The mask drops the length marker: 0xE2 has length 3, and 0xE2 & 0x1F leaves 2. Continuation
    // bytes 0x82 and 0xAC then make it 0x82 and 0x20AC.
    uint32_t value = static_cast<uint8_t>(bytes[0]) & (0xFFU >> length);
    for (uint32_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if ((byte & 0xC0) != 0x80) throwHere(exception::InvalidSequence());
        value = value << 6 | (byte & 0x3F);
    }
    if (value < kLeastValue[length]) throwHere(exception::InvalidSequence());
    if (!countOnly) codePoint = static_cast<wchar_t>(value);
    return length;
}

const char* utf8DecodeNext(const char* first, const char* last, wchar_t& codePoint) {
    if (first >= last) {
        codePoint = 0;
        return first;
    }
    if (sequenceLength(*first) > static_cast<size_t>(last - first)) {
        throwHere(exception::InvalidSequence());
    }
    return first + utf8DecodeOne(codePoint, first, /*countOnly=*/false);
}

uint32_t utf8CountChars(const char* first, const char* last) {
    size_t count = 0;
    for (wchar_t ignored = 0; first < last; ++count) first = utf8DecodeNext(first, last, ignored);
    return SafeInteger::narrow(count);
}

wchar_t* Utf8ToWide(const char* first, const char* last, wchar_t* out, const wchar_t* outEnd) {
    if (out == nullptr || outEnd < out) throwHere(exception::InvalidArgument());
    while (first < last && out < outEnd) first = utf8DecodeNext(first, last, *out++);
    if (first < last) throwHere(exception::BufferOverflow());
    return out;
}

int compareUtf8(const char* first1, const char* last1, const char* first2, const char* last2) {
    const osdep::CharacterAttributes characters;
    while (first1 < last1 && first2 < last2) {
        wchar_t a = 0;
        wchar_t b = 0;
        first1 = utf8DecodeNext(first1, last1, a);
        first2 = utf8DecodeNext(first2, last2, b);
        a = characters.toUpper(a);
        b = characters.toUpper(b);
        // Bytes after the first difference are not decoded, so malformed input there does not
        // throw.
        if (a != b) return a < b ? -1 : 1;
    }
    // One side has run out here, so the sign puts the prefix first; clamping keeps that sign in an
    // int.
    const int64_t difference = (last1 - first1) - (last2 - first2);
    return static_cast<int>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

}  // namespace ox::zud
