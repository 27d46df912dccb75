#include "zud/IConv.h"

#include <iconv.h>

#include <cerrno>
#include <new>

#include "zud/Exception.h"
#include "zud/SafeInteger.h"

namespace ox::zud {
namespace {

constexpr char kWideCharset[] = "wchar_t";
constexpr uint32_t kMostBytesPerCharacter = 4;

/// Returns the end of the output. Counts in `replaced`, when given, the units that became '?'.
template <class From, class To>
To* convert(const char* fromCharset, const From* first, const From* last, const char* toCharset,
            To* out, const To* outEnd, uint32_t* replaced = nullptr) {
    iconv_t descriptor = iconv_open(toCharset, fromCharset);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        throwHere(exception::InvalidLocale());
    }

    // iconv does not write to its input, whatever its signature says.
    char* input = const_cast<char*>(reinterpret_cast<const char*>(first));
    char* output = reinterpret_cast<char*>(out);
    size_t inputLeft = (last - first) * sizeof(From);
    size_t outputLeft = (outEnd - out) * sizeof(To);
    while (inputLeft > 0 && outputLeft > 0) {
        const size_t result = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
        if (result != static_cast<size_t>(-1) || inputLeft == 0 || outputLeft == 0) break;
        *reinterpret_cast<To*>(output) = '?';
        if (replaced != nullptr) ++*replaced;
        output += sizeof(To);
        outputLeft -= sizeof(To);
        input += sizeof(From);
        inputLeft -= sizeof(From);
    }
    iconv_close(descriptor);
    return reinterpret_cast<To*>(output);
}

}  // namespace

uint32_t multiByteToWideSize(const char* first, const char* last, const char* /*charset*/) {
    return SafeInteger::narrow(last - first);
}

void multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                     wchar_t*& outEnd) {
    outEnd = convert(charset, first, last, kWideCharset, out, outEnd);
}

uint32_t multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                         uint32_t room) {
    uint32_t replaced = 0;
    return multiByteToWide(first, last, charset, out, room, replaced);
}

uint32_t multiByteToWide(const char* first, const char* last, const char* charset, wchar_t* out,
                         uint32_t room, uint32_t& replaced) {
    replaced = 0;
    return static_cast<uint32_t>(
        convert(charset, first, last, kWideCharset, out, out + room, &replaced) - out);
}

uint32_t wideToMultiByteSize(const wchar_t* first, const wchar_t* last, const char* /*charset*/) {
    return SafeInteger::multiply(SafeInteger::narrow(last - first), kMostBytesPerCharacter);
}

void wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                     char*& outEnd) {
    outEnd = convert(kWideCharset, first, last, charset, out, outEnd);
}

uint32_t wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                         uint32_t room) {
    uint32_t replaced = 0;
    return wideToMultiByte(first, last, charset, out, room, replaced);
}

uint32_t wideToMultiByte(const wchar_t* first, const wchar_t* last, const char* charset, char* out,
                         uint32_t room, uint32_t& replaced) {
    replaced = 0;
    return static_cast<uint32_t>(
        convert(kWideCharset, first, last, charset, out, out + room, &replaced) - out);
}

}  // namespace ox::zud
