/*
 * Encodes wide characters as UTF-8, with sequenceLength deciding the length for both sizing and
 * writing. WideToUtf8 and the size functions replace values through encodable first, so the
 * unlimited size is exactly what WideToUtf8 writes. wideToUtf8EncodeOne instead reports such a
 * value to its caller.
 */
#include <bit>

#include "zud/ByteForm.h"
#include "zud/Exception.h"
#include "zud/SafeInteger.h"
#include "zud/Utf8.h"

namespace ox::zud {
namespace {

int sequenceLength(uint32_t value) {
    if (value < 0x80) return 1;
    if (value < 0x800) return 2;
    if (value < 0x10000) return 3;
    if (value < 0x200000) return 4;
    if (value < 0x4000000) return 5;
    return value < 0x80000000 ? 6 : kUtf8CannotEncode;
}

// A negative wchar_t turns into 0x80000000 or more when unsigned, which is the range without an
// encoding.
wchar_t encodable(wchar_t codePoint) {
    return sequenceLength(static_cast<uint32_t>(codePoint)) == kUtf8CannotEncode ? L'?' : codePoint;
}

uint32_t encodedSize(wchar_t codePoint) {
    return sequenceLength(static_cast<uint32_t>(encodable(codePoint)));
}

}  // namespace

int wideToUtf8EncodeOne(char* out, const char* outEnd, wchar_t codePoint, bool countOnly) {
    auto value = std::bit_cast<uint32_t>(codePoint);
    const int length = sequenceLength(value);
    if (length == kUtf8CannotEncode || countOnly) return length;
    if (outEnd - out < length) return kUtf8NoRoom;

    // Fills from the last byte back, leaving the lead byte's bits in value: 0x20AC stores 0xAC,
    // then 0x82, and leaves 2.
    for (int i = length - 1; i > 0; --i, value >>= 6) {
        out[i] = static_cast<char>(0x80 | (value & 0x3F));
    }
    // For length 3 the shift gives 0x1FE0, of which the cast keeps 0xE0; with the 2 left over, the
    // lead is 0xE2.
    const uint32_t leadingOnes = length > 1 ? 0xFF00U >> length : 0;
    out[0] = static_cast<char>(leadingOnes | value);
    return length;
}

uint32_t wideToUtf8Size(const wchar_t* first, const wchar_t* last) {
    uint64_t size = 0;
    for (; first < last; ++first) size += encodedSize(*first);
    return SafeInteger::narrow(size);
}

uint32_t wideToUtf8Size(const wchar_t* first, const wchar_t* last, uint32_t limit) {
    uint32_t size = 0;
    // size stays within limit, so the subtraction cannot wrap. Counting stops at the first
    // character that does not fit, even if a later one would.
    for (; first < last && encodedSize(*first) <= limit - size; ++first) {
        size += encodedSize(*first);
    }
    return size;
}

uint32_t wideToUtf8SizeWithPrefix(const wchar_t* first, const wchar_t* last) {
    return SafeInteger::add(wideToUtf8Size(first, last), byteform::kCountSize);
}

char* WideToUtf8(const wchar_t* first, const wchar_t* last, char* out, const char* outEnd) {
    if (out == nullptr || outEnd < out) throwHere(exception::InvalidArgument());
    for (; first < last; ++first) {
        const int length = wideToUtf8EncodeOne(out, outEnd, encodable(*first), /*countOnly=*/false);
        if (length == kUtf8NoRoom) throwHere(exception::BufferOverflow());
        out += length;
    }
    return out;
}

}  // namespace ox::zud
