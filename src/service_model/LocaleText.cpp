/*
 * Converts text between the locale's multibyte characters and wide strings, with a shortcut for
 * plain ASCII. Each public function goes through a convert template, which copies unit by unit if
 * isCopyable allows it and otherwise uses the character set conversion. The overloads with `exact`
 * do that conversion in explicit steps so that they can count replaced characters.
 */
#include "service_model/LocaleText.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdint>

#include "zud/IConv.h"
#include "zud/SafeInteger.h"

namespace ws::shared {
namespace {

using ox::zud::kLocaleCharset;

/// Whether a copy of the characters gives what iconv would.
template <class View>
bool isCopyable(View text) {
    constexpr uint32_t kLastAscii = 0x7F;
    // Where char is signed, a byte such as 0xC3 is negative and becomes 0xFFFFFFC3, which is still
    // above 0x7F and so is rejected.
    const auto isAscii = [](auto c) { return static_cast<uint32_t>(c) <= kLastAscii; };
    return std::all_of(text.begin(), text.end(), isAscii) && localeHoldsAsciiAsItIs();
}

template <class To, class View>
To copied(View text) {
    using Char = typename To::value_type;
    To result(ox::zud::SafeInteger::narrow(text.size()), Char{});
    std::transform(text.begin(), text.end(), result.begin(),
                   [](auto c) { return static_cast<Char>(c); });
    return result;
}

/// Copies ASCII text where that gives what iconv would, and converts all other text through it.
template <class To, class View>
To convert(View text) {
    return isCopyable(text) ? copied<To>(text) : To(text);
}

template <class To, class View>
To convert(View text, bool& exact) {
    // Set before the shortcut, which returns early and loses nothing.
    exact = true;
    if (isCopyable(text)) return copied<To>(text);

    using Char = typename To::value_type;
    const auto* first = text.data();
    const auto* last = first + text.size();
    uint32_t bound = 0;
    // The width of the target's characters picks the direction: wide means the source is
    // multibyte.
    if constexpr (sizeof(Char) > 1) {
        bound = ox::zud::multiByteToWideSize(first, last, kLocaleCharset);
    } else {
        bound = ox::zud::wideToMultiByteSize(first, last, kLocaleCharset);
    }
    To result(bound, Char{});
    uint32_t replaced = 0;
    uint32_t size = 0;
    if constexpr (sizeof(Char) > 1) {
        size =
            ox::zud::multiByteToWide(first, last, kLocaleCharset, result.begin(), bound, replaced);
    } else {
        size =
            ox::zud::wideToMultiByte(first, last, kLocaleCharset, result.begin(), bound, replaced);
    }
    exact = replaced == 0;
    // `bound` sized the buffer before the conversion, so the result is cut to the units really
    // written.
    result.resize(size, Char{});
    return result;
}

}  // namespace

// The names are compared exactly. "ISO-8859-15" passes by its prefix, while an unlisted spelling
// such as "utf8" gives false and merely costs the shortcut.
bool holdsAsciiAsItIs(std::string_view charset) noexcept {
    return charset == "UTF-8" || charset == "ANSI_X3.4-1968" || charset.starts_with("ISO-8859-");
}

bool localeHoldsAsciiAsItIs() noexcept {
    return holdsAsciiAsItIs(nl_langinfo(CODESET));
}

String widen(std::string_view text) {
    return convert<String>(text);
}

ANSIString narrow(const String& text) {
    return convert<ANSIString>(text.view());
}

String widen(std::string_view text, bool& exact) {
    return convert<String>(text, exact);
}

ANSIString narrow(const String& text, bool& exact) {
    return convert<ANSIString>(text.view(), exact);
}

}  // namespace ws::shared
