#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include <boost/spirit/include/classic_chset.hpp>
#include <boost/spirit/include/classic_core.hpp>

#include "service_model/Foundation.h"
#include "service_model/LocaleText.h"

// What the library's small grammars share. Include it from .cpp files only.
//
// Each grammar is a plain Spirit expression, built for one parse. Spirit's grammar<> class is not
// used: it keeps process-wide state without a lock, and paths are parsed on many threads at once.

namespace ws::shared::grammar {

using boost::spirit::classic::anychar_p;
using boost::spirit::classic::ch_p;
using CharSet = boost::spirit::classic::chset<char>;

/// The name of a variable or of a default value.
inline auto name() {
    return +CharSet("a-zA-Z0-9_");
}

/// Runs the actions of what matches, even if the rest of the text does not.
template <class Parser>
bool matchesAll(const ANSIString& text, const Parser& parser) {
    return boost::spirit::classic::parse(text.begin(), text.end(), parser).full;
}

/// As matchesAll on the narrow form of `text`, which must have one byte for each character, and no
/// '?' in place of a character that the locale's character set cannot hold. A short text in
/// US-ASCII, under a locale whose set holds ASCII as it is, is copied to the stack for it, as the
/// conversion would have copied it.
template <class Parser>
bool matchesAllAsSingleBytes(const String& text, const Parser& parser) {
    constexpr uint32_t kShort = 256;
    const auto isAscii = [](wchar_t c) { return static_cast<uint32_t>(c) <= 0x7F; };
    if (text.size() <= kShort && std::all_of(text.begin(), text.end(), isAscii) &&
        localeHoldsAsciiAsItIs()) {
        std::array<char, kShort> bytes;
        std::transform(text.begin(), text.end(), bytes.begin(),
                       [](wchar_t c) { return static_cast<char>(c); });
        return boost::spirit::classic::parse(bytes.data(), bytes.data() + text.size(), parser).full;
    }
    bool exact = false;
    const ANSIString bytes = narrow(text, exact);
    return exact && matchesAll(bytes, parser) && bytes.size() == text.size();
}

}  // namespace ws::shared::grammar
